"""The test harness: Wine prefixes, namespaces, bounded runs and probes of
the built binaries. conftest.py wires it into pytest."""

from .paths import (LEGACY_SETUP_EXE, LEGACYSETUP_DLL, OUT, ROOT, SETUP_EXE,  # noqa: F401
                    SETUPCORE_DLL, UNITTESTS_EXE)
from .proc import ProcessTimeout, Result  # noqa: F401
from .wineprefix import Prefix, new_prefix, read_reg_file  # noqa: F401


def run(prefix, exe, *args, timeout=None, **kwargs):
    """Runs |exe| in |prefix|; see Prefix.run."""
    if timeout is not None:
        kwargs["timeout"] = timeout
    return prefix.run(exe, *args, **kwargs)

"""Small Windows programs and libraries built by the tests themselves."""

import pathlib
import subprocess

COMPILER = "i686-w64-mingw32-gcc"
COMPILE_TIMEOUT = 120


def build(source, output, *, flags=(), inputs=()):
    """Compiles C |source| text into |output| (.exe or .dll by its suffix)."""
    output = pathlib.Path(output)
    output.parent.mkdir(parents=True, exist_ok=True)
    source_file = output.with_name(output.name + ".c")
    source_file.write_text(source)
    kind = ["-shared"] if output.suffix.lower() == ".dll" else []
    subprocess.run([COMPILER, "-O2", "-s", *kind, "-o", str(output), str(source_file),
                    *map(str, inputs), *flags], check=True, timeout=COMPILE_TIMEOUT,
                   capture_output=True)
    return output

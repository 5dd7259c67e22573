"""Start-up of the installer as a user meets it: the probes that print and
exit, the console help and the log file."""

import datetime
import re

import pytest

import harness
from harness.results import ExitCode

VERSION, INTERNAL_VERSION, STREAM = "51.0.2830.34", "2830.34", "Steady"


@pytest.mark.parametrize("args, answer", [
    (["--version"], VERSION),
    (["--VERSION"], VERSION),  # Switch names are not case-sensitive.
    (["--stream", "--internal-version", "--version"], VERSION),  # --version wins.
    pytest.param(["--internal-version"], INTERNAL_VERSION),
    pytest.param(["--stream"], STREAM),
    pytest.param(["--stream", "--internal-version"], INTERNAL_VERSION),
])
def test_probe_prints_its_answer_alone_and_touches_nothing(prefix, args, answer):
    result = prefix.run(harness.SETUP_EXE, *args)
    assert (result.returncode, result.stdout) == (0, answer), str(result)
    assert prefix.installer_logs() == []


HELP_SWITCHES = [
    ("silent", None, "Run the installer fully unattended. No dialog will be displayed in this "
     "mode. If it isn't running with sufficient privileges, the installer will fail instead of "
     "prompting the user.", None),
    ("runimmediately", None, "Run the installer mostly unattended. The installation will start "
     "immediately and the progress dialog will be displayed. The installer will prompt the "
     "user for elevation if needed.", None),
    ("language", "LANGUAGE", "Install Tarna in the specified language.This language will also "
     "be used during installation.", "The Operating system UI language."),
    ("installfolder", "FOLDER", "Install Tarna in the specified folder.", None),
    ("allusers", "[0|1]", "If true, install Tarna for all users on the system.",
     "True when running from an administrative acount."),
    ("copyonly", "[0|1]", "If true, the installer will only copy the files to the installation "
     "folder and will otherwise not perform any modification on the system.", "False."),
    ("singleprofile", "[0|1]", "If true, the installer will set up Tarna to use a singleprofile "
     "located in the installation folder.", "False."),
    ("setdefaultbrowser", "[0|1]", "If true, make Tarna the default browser for this user or "
     "computer.", "True for Tarna Steady."),
    ("desktopshortcut", "[0|1]", "If true, create a shortcut for Tarna on the desktop.", "True."),
    ("startmenushortcut", "[0|1]", "If true, create a shortcut for Tarna on the start menu.",
     "True."),
    ("quicklaunchshortcut", "[0|1]", "If true, create a shortcut for Tarna on the quick launch "
     "menu.", "False on Window 7 and later. True otherwise"),
    ("pintotaskbar", "[0|1]", "If true, pin Tarna to the taskbar.",
     "True on Window 7 and later. False otherwise."),
    ("import-browser-data", "[0|1]", "If true, Tarna is set up to import user data from the "
     "previously default browser when creating new user profiles.", "True."),
    ("enable-stats", "[0|1]", "If true, Tarna will by default gather and report statistics.",
     "True."),
    ("enable-installer-stats", "[0|1]", "If true, installer will by default gather and report "
     "statistics.", "True."),
    ("launchbrowser", "[0|1]", "If true, Tarna is launched once the installation is completed.",
     "True."),
]

# The installer's features with their defaults in this stream, or None where
# only the form of the line is checked.
HELP_FEATURES = [
    ("installer-experiment-test", "false"),
    ("installer-use-minimal-package", "false"),
    ("installer-pref-default-overrides-support", None),
    ("installer-hide-from-program-and-features", "false"),
    ("installer-support-x64-download", None),
    ("installer-handle-proprietary-uris", "true"),
]

PAUSE_PROMPT = "Press any key to continue"
TRANSLATED_LANGUAGES = 45


def expected_help_lines():
    """The help as the console shows it, a pattern per line."""
    lines = [f"Tarna Installer {VERSION} {STREAM}", "",
             "The following command line parameters affect the behavior of the installer:"]
    for name, placeholder, description, default in HELP_SWITCHES:
        lines.append(f"  {name}" + (f"={placeholder}" if placeholder else ""))
        lines.append(f"    {description}")
        if default:
            lines.append(f"    Default value: {default}")
    languages = [tag.strip() for tag in
                 (harness.ROOT / "host" / "strings" / "languages.txt").read_text().split("\n")]
    # Every language the installer is translated into, each once.
    assert len(set(languages)) == len(languages) == TRANSLATED_LANGUAGES
    lines += ["", "Languages available for the language option:", ", ".join(languages), "",
              "Features available through command-line switches:"]
    patterns = [re.escape(line) for line in lines]
    for name, default in HELP_FEATURES:
        # A tab, which the console shows as blanks to the next tab stop.
        patterns.append(re.escape(f"{' ' * 8}--with-feature:{name} [Enabled by default: ")
                        + (default or "(true|false)") + r"\]")
    return patterns


@pytest.mark.parametrize("switch", ["--help", "--?"])
def test_help_is_shown_in_a_console_that_waits_for_a_key(prefix, switch):
    # The wait starts no program, not even the shell that COMSPEC names: here
    # one that would print its host name and end at once. (Wine takes the
    # variable from the registry, not from the environment it is started in.)
    assert prefix.run("reg", "add", "HKCU\\Environment", "/v", "ComSpec", "/d",
                      "C:\\windows\\system32\\hostname.exe", "/f").returncode == 0
    result = prefix.run_console(harness.SETUP_EXE, switch, prompt=PAUSE_PROMPT)
    lines = result.screen.split("\n")
    shown = lines[:-1] if lines and lines[-1].startswith(PAUSE_PROMPT) else lines
    expected = expected_help_lines()
    assert len(shown) == len(expected), result.screen
    for line, pattern in zip(shown, expected):
        assert re.fullmatch(pattern, line), f"{line!r} does not match {pattern!r}"
    assert result.answered and result.returncode == 0


# A zone east of UTC with half hours, given without the tz database, so
# that a log named in UTC or in whole hours shows.
TIME_ZONE = {"TZ": "IST-5:30"}
TIME_ZONE_OFFSET = datetime.timedelta(hours=5, minutes=30)
LOG_NAME = re.compile(r"tarna_installer_(\d{17})\.log")


def local_now():
    return datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None) + TIME_ZONE_OFFSET


def run_until_folder_refused(prefix, *args, env=None):
    """A front-end run that logs its start and then fails early: its
    download folder would have to be made inside a file."""
    (prefix.drive_c / "blocker").write_text("not a folder")
    result = prefix.run(harness.SETUP_EXE, "--silent", "--temp-folder=C:\\blocker", *args,
                        env={**TIME_ZONE, **(env or {})})
    assert result.returncode == ExitCode.NO_TEMP_FOLDER, str(result)
    [(name, text)] = prefix.installer_logs()
    return name, text


def test_log_file_is_named_by_local_start_time_and_tells_the_start(prefix):
    started = local_now()
    name, text = run_until_folder_refused(prefix)
    ended = local_now()
    stamp = datetime.datetime.strptime(LOG_NAME.fullmatch(name).group(1) + "000",
                                       "%Y%m%d%H%M%S%f")
    assert started - datetime.timedelta(seconds=1) <= stamp <= ended, (started, name, ended)
    assert f"Tarna installer starting - version {VERSION} {STREAM}" in text
    assert re.search(r"Command line: .*setup\.exe.* --silent", text, re.IGNORECASE)
    assert "Silent:1" in text
    assert "Could not create temporary installer folder" in text


@pytest.mark.parametrize("variable, given, appended", [
    ("3", None, "--v=3"),
    ("0", None, "--v=0"),
    ("12", None, None),
    ("-1", None, None),
    ("x", None, None),
    ("3", "--v=1", None),
])
def test_verbosity_variable_reaches_the_logged_command_line(prefix, variable, given, appended):
    _, text = run_until_folder_refused(prefix, *([given] if given else []),
                                       env={"TARNA_INSTALLER_VERBOSITY": variable})
    [command_line] = re.findall(r"Command line: (.*)", text)
    switches = re.findall(r"--v=\S*", command_line)
    if appended:
        assert command_line.rstrip().endswith(appended) and switches == [appended]
    else:
        assert switches == ([given] if given else [])

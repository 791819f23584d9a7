"""Makes numpy and scipy importable for the interop scripts: when the python
that runs a script lacks them, the script is run again by the system's
python, which has the Debian packages."""
import os
import sys


def require():
    try:
        import numpy  # noqa: F401
        import scipy  # noqa: F401
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            os.execv(system, [system] + sys.argv)
        raise

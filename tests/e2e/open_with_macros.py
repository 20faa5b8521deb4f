"""Opens a deck in a LibreOffice window with every macro allowed, as a user who trusts it would, waits
two seconds for its load events, and closes it: the control for tests that show that slidarex never
runs a deck's macros. Runs under the system Python, which has LibreOffice's uno module (python3-uno).

usage: open_with_macros.py <deck>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

ALWAYS_EXECUTE_NO_WARN = 4


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def main(deck):
    home = tempfile.mkdtemp(prefix="slidarex-macros.")
    pipe = "slidarex-macros-%d" % os.getpid()
    env = dict(os.environ, HOME=home, TMPDIR=home)
    env.pop("URE_BOOTSTRAP", None)
    command = ["/usr/lib/libreoffice/program/soffice.bin", "-env:UserInstallation=file://" + home,
               "--headless", "--norestore", "--nologo", "--accept=pipe,name=%s;urp;" % pipe]
    # A fresh profile's first start sets it up and ends.
    subprocess.run(command, env=env, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    office = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        context = None
        for _ in range(300):
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        if context is None:
            sys.exit("LibreOffice did not answer")
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        document = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(deck)), "_blank", 0,
            (prop("Hidden", False), prop("MacroExecutionMode", ALWAYS_EXECUTE_NO_WARN)))
        if document is None:
            sys.exit("LibreOffice did not open " + deck)
        time.sleep(2)
        document.close(True)
        desktop.terminate()
        office.wait(timeout=30)
    finally:
        if office.poll() is None:
            office.kill()
            office.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])

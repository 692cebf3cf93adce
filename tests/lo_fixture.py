"""Saves a flat ODS document as .xlsx with LibreOffice Calc, for the fixture scripts of the tests.

The scripts run it once by hand (it needs soffice) and commit the result; the tests only read it.
"""
import os
import shutil
import subprocess
import tempfile


def fods_to_xlsx(fods, name, folder):
    """Writes folder/<name>.xlsx, LibreOffice's save of the document text fods."""
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, name + ".fods")
        with open(source, "w", encoding="utf-8") as f:
            f.write(fods)
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                        "xlsx:Calc MS Excel 2007 XML", "--outdir", work, source], check=True)
        shutil.copy(os.path.join(work, name + ".xlsx"), os.path.join(folder, name + ".xlsx"))

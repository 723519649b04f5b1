"""The excel-dialect CSV as LibreOffice opens it: headless, --convert-to a
flat OpenDocument sheet, read back cell by cell. Names arrive in UTF-8,
dates as dates, a ZIP code whole, and no cell runs anything: the one kind
of formula the dialect writes is the constant text of a digit string
(="02134"), and a street that is a formula (=HYPERLINK(...)) stays a text.

    python3 check_spreadsheet.py PETALYX

Exit 77 (skipped) where LibreOffice is not installed; the CSV itself is
checked without it by check_export.py.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shop import make_shop  # noqa: E402

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL: " + what)


def attr(cell, ns, name):
    return cell.get("{%s}%s" % (NS[ns], name))


def rows_of(sheet_file):
    """Each row's cells: (value type, shown text, string value, formula)."""
    tree = ET.parse(sheet_file)
    rows = []
    for row in tree.iter("{%s}table-row" % NS["table"]):
        cells = []
        for cell in row.findall("table:table-cell", NS):
            repeat = int(attr(cell, "table", "number-columns-repeated") or 1)
            shown = "".join("".join(p.itertext()) for p in cell.findall("text:p", NS))
            entry = (attr(cell, "office", "value-type"), shown,
                     attr(cell, "office", "string-value") or shown,
                     attr(cell, "table", "formula"), attr(cell, "office", "date-value"))
            cells.extend([entry] * min(repeat, 64))
        rows.append(cells)
    while rows and all(c[1] == "" for c in rows[-1]):
        rows.pop()
    return rows


def convert(soffice, csv_file, out_dir, home):
    # Comma, double quote, UTF-8 (76), from line 1: what a clerk picks in
    # the import dialog; the byte-order mark says the same.
    result = subprocess.run(
        [soffice, "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", "fods",
         "--outdir", str(out_dir), str(csv_file)],
        capture_output=True, timeout=300, env=dict(os.environ, HOME=str(home)))
    sheet = out_dir / (csv_file.stem + ".fods")
    check(result.returncode == 0 and sheet.exists(),
          "LibreOffice did not convert %s: %s" % (csv_file.name, result.stderr.decode()[-300:]))
    return sheet


def column(rows, name):
    return [c[1] for c in rows[0]].index(name)


def no_formula_but_digit_texts(rows, what):
    for n, row in enumerate(rows):
        for cell in row:
            formula = cell[3]
            if formula and not re.fullmatch(r'of:="\d+"', formula):
                check(False, "%s row %d: a formula %r" % (what, n + 1, formula))
                return


def main():
    petalyx = sys.argv[1]
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("SKIP: LibreOffice is not installed")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        shop, out, home = Path(tmp) / "shop", Path(tmp) / "out", Path(tmp) / "home"
        for folder in (shop, out, home):
            folder.mkdir()
        make_shop(shop, 40, 400)
        csvs = {}
        for fmt in ("csv-accounts", "csv-transactions"):
            csvs[fmt] = Path(tmp) / (fmt + ".csv")
            result = subprocess.run([petalyx, "--export", fmt, "--csv-dialect", "excel",
                                     "--data", str(shop), "--output", str(csvs[fmt])],
                                    capture_output=True)
            check(result.returncode == 0, "export %s: exit %d" % (fmt, result.returncode))

        accounts = rows_of(convert(soffice, csvs["csv-accounts"], out, home))
        check(len(accounts) == 41, "accounts: %d rows for 40 accounts and the head"
              % len(accounts))
        last, street, zipcode = (column(accounts, n) for n in ("last_name", "street", "zip"))
        lasts = [row[last][1] for row in accounts[1:]]
        check("MÜLLER" in lasts, "accounts: MÜLLER arrives as %r" %
              [n for n in lasts if n.startswith("M") and "LLER" in n])
        zips = [row[zipcode] for row in accounts[1:]]
        check(any(z[2] == "02134" and z[0] == "string" for z in zips),
              "accounts: the ZIP code 02134 kept whole as a text: %r" %
              [z for z in zips if "2134" in z[2]])
        check(all(re.fullmatch(r"\d{5}", z[2]) for z in zips),
              "accounts: every ZIP code shown with its five digits: %r" %
              [z[2] for z in zips if not re.fullmatch(r"\d{5}", z[2])])
        formulas = [row[street] for row in accounts[1:] if "HYPERLINK" in row[street][1]]
        check(len(formulas) == 1 and formulas[0][3] is None and formulas[0][0] == "string",
              "accounts: the street =HYPERLINK(...) a text, not a formula: %r" % formulas)
        no_formula_but_digit_texts(accounts, "accounts")

        transactions = rows_of(convert(soffice, csvs["csv-transactions"], out, home))
        date = column(transactions, "date")
        dates = [row[date] for row in transactions[1:]]
        readable = [d for d in dates if d[0] == "date"]
        check(len(dates) >= 400 and len(readable) >= len(dates) - 1,
              "transactions: %d of %d dates arrive as dates" % (len(readable), len(dates)))
        check(all(re.fullmatch(r"\d{4}-\d\d-\d\d", d[4] or "") for d in readable),
              "transactions: a date's value is a day")
        no_formula_but_digit_texts(transactions, "transactions")

    print("FAIL" if FAILURES else "PASS: the excel CSV in LibreOffice")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())

"""The export against the real readers: a generated shop is exported as a
journal, which hledger and ledger must load without an error or a warning,
in their strict modes too, whose entries must be in date order and whose
receivables must be each customer's charges less payments (each amount
rounded to the cent as the statements print it); the CSV files must parse
into exactly the records of the data files; the data folder must be left as
it was.

    python3 check_export.py PATH/TO/petalyx
"""

import csv
import io
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from collections import defaultdict
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from make_shop import make_shop  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(command):
    return subprocess.run(command, capture_output=True)


# ---------------------------------------------------------------------------
# The data files, read here from the layouts on their own.

TRANSACTION = [("first_name", 0, 18), ("last_name", 18, 18), ("charge", 36, 10),
               ("tax", 46, 10), ("delivery", 56, 10), ("payment", 66, 10),
               ("quantity", 76, 5), ("description", 81, 30), ("status", 111, 1),
               ("date", 112, 10), ("balance", 122, 10)]
ACCOUNT = [("last_name", 0, 18), ("first_name", 18, 18), ("street", 36, 30),
           ("city_state", 66, 30), ("zip", 96, 10), ("phone", 106, 12), ("flag", 118, 1),
           ("balance", 119, 10)]
NUMBERS = {"charge", "tax", "delivery", "payment", "quantity", "balance"}


def records(path, size, layout):
    data = path.read_bytes()
    return [{name: data[at + off:at + off + width] for name, off, width in layout}
            for at in range(0, len(data) - size + 1, size)]


NUMBER = re.compile(rb"[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?")


def number(raw):
    """Text-to-number: blanks skipped anywhere, the leading number read."""
    text = raw.split(b"\0")[0]
    for blank in b" \t\r\n":
        text = text.replace(bytes([blank]), b"")
    match = NUMBER.match(text)
    if not match:
        return 0.0
    return float(match.group(0).replace(b"D", b"E").replace(b"d", b"e"))


def cents(value):
    """To 16 significant digits, then to the cent, halves away from zero."""
    if value == 0:
        return 0
    return int(Decimal("%.15e" % value).quantize(Decimal("0.01"), ROUND_HALF_UP) * 100)


def single(value):
    """The value as the shop holds it in single precision."""
    return struct.unpack("f", struct.pack("f", value))[0]


def text(raw):
    return raw.replace(b"\0", b"").decode("cp437").rstrip(" ")


def name_part(raw, last):
    name = raw.rstrip(b" ")
    if not name:
        return "~"
    out = ""
    for i, b in enumerate(name):
        if b == 0x20:
            if last:
                out += "_"
            elif i == 0 or name[i - 1] == 0x20:
                out += "~20"
            else:
                out += " "
        elif b in b"\0:;~\xff" or (last and b == ord("_")):
            out += "~%02X" % b
        else:
            out += bytes([b]).decode("cp437")  # the generator uses no control bytes
    return out


def receivable(record):
    return ("Assets:Receivable:" + name_part(record["last_name"], True) + " "
            + name_part(record["first_name"], False))


# ---------------------------------------------------------------------------


def balances_from_hledger(journal):
    result = run(["hledger", "-f", str(journal), "bal", "Assets:Receivable", "-E", "--flat",
                  "--no-total", "-O", "csv"])
    check(result.returncode == 0, "hledger bal: exit %d" % result.returncode)
    check(result.stderr == b"", "hledger bal warns: %r" % result.stderr[:500])
    rows = list(csv.reader(io.StringIO(result.stdout.decode())))[1:]
    return {account: money(amount) for account, amount in rows}


def balances_from_ledger(journal):
    result = run(["ledger", "-f", str(journal), "--flat", "--empty", "--no-total", "-F",
                  "%(account)\t%(display_total)\n", "bal", "^Assets:Receivable:"])
    check(result.returncode == 0, "ledger bal: exit %d" % result.returncode)
    check(result.stderr == b"", "ledger bal warns: %r" % result.stderr[:500])
    lines = result.stdout.decode().splitlines()
    return {account: money(amount) for account, amount in (line.split("\t") for line in lines)}


def money(amount):
    amount = amount.strip()
    if amount in ("0", ""):
        return 0
    match = re.fullmatch(r"(-?)\$(-?)([\d,]+)\.(\d\d)", amount)
    if not match:
        failures.append("amount %r not in dollars to the cent" % amount)
        return None
    value = int(match.group(3).replace(",", "")) * 100 + int(match.group(4))
    return -value if match.group(1) or match.group(2) else value


def check_journal(petalyx, shop, work, master):
    journal = work / "shop.journal"
    result = run([petalyx, "--export", "ledger", "--data", str(shop), "--output", str(journal)])
    check(result.returncode == 0, "export ledger: exit %d %r" % (result.returncode,
                                                                 result.stderr))
    damaged = [n for n, r in enumerate(master, 1) if r["date"] == b"13-45-1994"]
    check(re.search(rb"1 record of master\.dat .* marked: %d\n" % damaged[0], result.stderr),
          "the damaged record is counted on stderr: %r" % result.stderr)
    body = journal.read_text(encoding="utf-8")
    check("; record %d: date" % damaged[0] in body, "the damaged record carries its comment")

    # The strict readers: every account and the commodity declared, the
    # entries in date order.
    for command in (["hledger", "-f", str(journal), "check"],
                    ["hledger", "-f", str(journal), "check", "--strict", "ordereddates"],
                    ["ledger", "-f", str(journal), "stats"],
                    ["ledger", "-f", str(journal), "--pedantic", "--explicit", "bal"]):
        result = run(command)
        check(result.returncode == 0 and result.stderr == b"",
              "%s: exit %d %r" % (" ".join(command[:1] + command[3:]), result.returncode,
                                  result.stderr[:500]))

    # One entry per record, by date, the records of one date in file order;
    # the shop's cleared records (dated the day of the clearing, in the
    # middle of the file) are among those written away from their place.
    entries = [(m.group(1), int(m.group(2)))
               for m in re.finditer(r"^(\d{4}-\d\d-\d\d) \((\d+)\)", body, re.M)]
    check(sorted(n for _, n in entries) == list(range(1, len(master) + 1)),
          "one entry per record")
    check(entries == sorted(entries), "the entries are in date order, then file order")
    check(sorted(entries) != sorted(entries, key=lambda e: e[1]),
          "the shop's records are out of date order")

    expected = defaultdict(int)
    tax = 0
    for r in master:
        # As the statements print them: the charge in double, the rest in single.
        expected[receivable(r)] += (cents(number(r["charge"]))
                                    - cents(single(number(r["payment"]))))
        tax += cents(single(number(r["tax"])))
    for reader, got in (("hledger", balances_from_hledger(journal)),
                        ("ledger", balances_from_ledger(journal))):
        check(len(got) == len(expected),
              "%s: %d receivable accounts, expected %d" % (reader, len(got), len(expected)))
        wrong = [(a, got.get(a), b) for a, b in expected.items() if got.get(a) != b]
        check(not wrong, "%s: %d receivables differ, e.g. %r" % (reader, len(wrong),
                                                                 wrong[:3]))
    result = run(["hledger", "-f", str(journal), "bal", "^Liabilities:Sales Tax$", "--flat",
                  "--no-total", "-O", "csv"])
    rows = list(csv.reader(io.StringIO(result.stdout.decode())))[1:]
    check(rows and money(rows[0][1]) == -tax, "sales tax total %r, expected %d cents"
          % (rows, -tax))


def guarded(shown):
    """A text a spreadsheet would run as a formula, with its apostrophe."""
    return "'" + shown if shown[:1] in ("=", "+", "-", "@", "\t", "\r") else shown


def check_excel_csv(petalyx, shop, work, fmt, layout, data):
    """The excel dialect: a byte-order mark, readable dates as YYYY-MM-DD, a
    text of digits with a leading zero as the text formula that keeps it."""
    out = work / (fmt + ".excel.csv")
    result = run([petalyx, "--export", fmt, "--csv-dialect", "excel", "--data", str(shop),
                  "--output", str(out)])
    check(result.returncode == 0, "export %s excel: exit %d" % (fmt, result.returncode))
    raw = out.read_bytes()
    check(raw.startswith(b"\xef\xbb\xbf"), "%s excel: the byte-order mark" % fmt)
    rows = list(csv.reader(io.StringIO(raw.decode("utf-8-sig"), newline="")))
    names = ["record"] + [name for name, _, _ in layout]
    wrong = []
    for row, record in zip(rows[1:], data):
        got = dict(zip(names, row))
        for name, _, _ in layout:
            if name in NUMBERS:
                continue
            shown = text(record[name])
            if name == "date" and re.fullmatch(r"\d\d[-/]\d\d[-/]\d{4}", shown) \
                    and shown != "13-45-1994":
                want = "%s-%s-%s" % (shown[6:], shown[:2], shown[3:5])
            elif re.fullmatch(r"0\d+|\d{16,}", shown):
                want = '="%s"' % shown
            else:
                want = guarded(shown)
            if got[name] != want:
                wrong.append((got["record"], name, got[name], want))
    check(len(rows) == len(data) + 1 and not wrong,
          "%s excel: %d rows for %d records, %d fields differ, e.g. %r"
          % (fmt, len(rows) - 1, len(data), len(wrong), wrong[:3]))
    return rows


def check_csv(petalyx, shop, work, fmt, layout, data, extra):
    out = work / (fmt + ".csv")
    result = run([petalyx, "--export", fmt, "--data", str(shop), "--output", str(out)])
    check(result.returncode == 0, "export %s: exit %d" % (fmt, result.returncode))
    raw = out.read_bytes()
    check(raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""),
          "%s: every line ends in CR LF" % fmt)
    rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
    names = [name for name, _, _ in layout]
    check(rows[0] == ["record"] + names + extra, "%s header %r" % (fmt, rows[0]))
    check(len(rows) == len(data) + 1, "%s: %d rows for %d records" % (fmt, len(rows) - 1,
                                                                       len(data)))
    for n, (row, record) in enumerate(zip(rows[1:], data), 1):
        check(len(row) == len(names) + 1 + len(extra), "%s row %d: %d fields" % (fmt, n,
                                                                                 len(row)))
        got = dict(zip(["record"] + names + extra, row))
        check(got["record"] == str(n), "%s row %d numbered %s" % (fmt, n, got["record"]))
        for name in names:
            want = number(record[name]) if name in NUMBERS else guarded(text(record[name]))
            have = float(got[name]) if name in NUMBERS else got[name]
            if have != want:
                check(False, "%s record %d %s: %r, expected %r" % (fmt, n, name, have, want))
                break
        if fmt == "csv-accounts":
            check(got["deleted"] == ("yes" if record["street"].startswith(b"DELETE") else "no"),
                  "accounts row %d deleted column" % n)
    return rows


def main():
    petalyx = sys.argv[1]
    for tool in ("hledger", "ledger"):
        if not shutil.which(tool):
            print("FAIL: %s is not installed (Debian package %s)" % (tool, tool))
            return 1
    with tempfile.TemporaryDirectory() as tmp:
        shop, work = Path(tmp) / "shop", Path(tmp) / "out"
        shop.mkdir()
        work.mkdir()
        make_shop(shop)
        before = {p.name: p.read_bytes() for p in shop.iterdir()}
        master = records(shop / "master.dat", 132, TRANSACTION)
        accounts = records(shop / "NAMES.DAT", 129, ACCOUNT)
        check(len(accounts) == 3000 and len(master) > 20000, "the generated shop")

        check_journal(petalyx, shop, work, master)
        account_rows = check_csv(petalyx, shop, work, "csv-accounts", ACCOUNT, accounts,
                                 ["deleted", "unreadable"])
        rows = check_csv(petalyx, shop, work, "csv-transactions", TRANSACTION, master,
                         ["kind", "unreadable"])
        excel = check_excel_csv(petalyx, shop, work, "csv-accounts", ACCOUNT, accounts)
        check(any(row[5] == '="02134"' for row in excel[1:]), "a ZIP code kept whole")
        check(any(row[3].startswith("'=HYPERLINK(") for row in excel[1:]), "a formula guarded")
        check_excel_csv(petalyx, shop, work, "csv-transactions", TRANSACTION, master)
        # The key of an account in every CSV is its names, unique.
        keys = [(row[1], row[2]) for row in account_rows[1:]]
        check(len(set(keys)) == len(keys), "the accounts' names are unique keys")
        result = run([petalyx, "--report", "aging", "--format", "csv", "--as-of", "12-31-1994",
                      "--data", str(shop)])
        aging = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
        check(result.returncode == 0 and aging[0][1:3] == ["last_name", "first_name"]
              and len(aging) > 100 and all((row[1], row[2]) in set(keys) for row in aging[1:]),
              "the aging CSV keys each account by its names")
        kinds = {row[-2] for row in rows[1:]}
        check(kinds == {"order", "payment", "brought forward", "cleared"}, "kinds %r" % kinds)
        check(sum(1 for row in rows[1:] if row[-1]) == 1, "one transaction row marked")

        after = {p.name: p.read_bytes() for p in shop.iterdir()}
        check(after == before, "the data folder is left as it was")
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

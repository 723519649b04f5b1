"""A generated shop for the export checks: NAMES.DAT and MASTER.DAT written
field by field from the record layouts, numbers in the stored number form
and justified as each writer of the shop stores them.

    python3 make_shop.py DIR [ACCOUNTS [TRANSACTIONS]]

The year opens with one brought-forward record per account; then come card
orders (some with the FTD discount), first orders of new accounts, payments
and a negative payment. One account is deleted, one cleared, and one record
is damaged (a date and a charge that cannot be read); one street is a
formula and one ZIP code begins with a zero. The days of a month run to the
28th and then begin again, so many records are out of date order.
"""

import random
import struct
import sys
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

TAX_RATE = 0.05
FTD_RATE = struct.unpack("f", struct.pack("f", 0.2))[0]  # held in single precision

# Names that a careless mapping would merge or break.
SPECIAL_NAMES = [
    ("VAN DYKE", "MARY ANN"),
    ("MARY ANN", "JONES"),
    ("MARY", "ANN JONES"),
    ("O'NEIL", "PAT"),
    ("O_NEIL", "PAT"),
    ("ACME:WEST", "FLORIST"),
    ("SMITH, JR", "JOHN"),
    ("M\x9aLLER", "REN\x82"),  # MÜLLER RENé in CP437
    ("TILDE~", "A;B"),
    ("ROSE", "  LEADING"),
    ("ROSE", "TWO  BLANKS"),
    ("", "NOLAST"),
]
SURNAMES = ["SMITH", "JOHNSON", "BROWN", "GARCIA", "MILLER", "DAVIS", "WILSON", "TAYLOR",
            "CLARK", "LEWIS", "WALKER", "YOUNG", "KING", "WRIGHT", "HILL", "GREEN"]
FIRSTS = ["JOHN", "MARY", "JAMES", "LINDA", "ROBERT", "SUSAN", "DAVID", "KAREN", "PAUL",
          "HELEN", "MARK", "RUTH"]
DESCRIPTIONS = ["ROSES DOZEN RED", "SPRING ARRANGEMENT", "FUNERAL SPRAY", "ORCHID CORSAGE",
                'VASE 12" GLASS', "LILIES, WHITE", "CAF\x90 TABLE BOUQUET", "*STAR (SPECIAL)"]


def cp437(text):
    """Texts here are ASCII with CP437 bytes written as escapes ("\\x9a" is Ü)."""
    return text.encode("latin-1") if isinstance(text, str) else text


def field(text, width):
    """A text field: left-justified, blank-filled, cut to the width."""
    data = cp437(text)
    return (data + b" " * width)[:width]


def right(text, width):
    data = cp437(text)[:width]
    return b" " * (width - len(data)) + data


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def number_text(value, digits=7):
    """The stored number form: a blank or "-", no leading zero, the digits of
    the value to 16 places rounded half away from zero to `digits`."""
    if digits == 7:
        value = single(value)
    if value == 0:
        return " 0"
    exact = Decimal("%.15e" % value)
    rounded = exact.quantize(Decimal(1).scaleb(exact.adjusted() - digits + 1), ROUND_HALF_UP)
    text = format(abs(rounded), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    if text.startswith("0."):
        text = text[1:]
    before = len(text.split(".")[0])
    assert before <= digits, value  # the generator stays in the fixed form
    return ("-" if value < 0 else " ") + text


def transaction(first, last, charge, tax, delivery, payment, quantity, description, status,
                date, balance):
    record = (field(first, 18) + field(last, 18) + field(charge, 10) + field(tax, 10)
              + field(delivery, 10) + field(payment, 10) + field(quantity, 5)
              + field(description, 30) + field(status, 1) + field(date, 10)
              + field(balance, 10))
    assert len(record) == 132
    return record


def account(last, first, street, city, zipcode, phone, flag, balance):
    record = (field(last, 18) + field(first, 18) + field(street, 30) + field(city, 30)
              + field(zipcode, 10) + field(phone, 12) + field(flag, 1) + field(balance, 10))
    assert len(record) == 129
    return record


def make_shop(folder, accounts=3000, transactions=20000, seed=1994):
    rng = random.Random(seed)
    names = list(SPECIAL_NAMES)
    i = 0
    while len(names) < accounts:
        names.append(("%s%04d" % (SURNAMES[i % len(SURNAMES)], i), FIRSTS[i % len(FIRSTS)]))
        i += 1
    deleted, cleared = 20, 21
    balances = [0.0] * len(names)
    master = []

    def date(day_of_year):
        month = 1 + min(11, day_of_year // 31)
        return "%02d-%02d-1994" % (month, 1 + day_of_year % 28)

    # The year opens with the balances brought forward (one typed with slashes).
    unfilled = b"\0" * 10
    for a, (last, first) in enumerate(names):
        opening = single(rng.randrange(0, 20000) / 100.0)
        if a == 5:
            opening = single(-12.5)  # a credit carried forward
        balances[a] = opening
        text = "" if a == 7 else number_text(opening)  # a blank balance carries as blanks
        if a == 7:
            balances[a] = 0.0
        master.append(field(first, 18) + field(last, 18) + field(text, 10) + unfilled
                      + unfilled + field("0", 10) + field("0", 5)
                      + field("Bal. Brougt. Fwd.", 30) + b"\0"
                      + field("12/31/1993" if a == 3 else "12-31-1993", 10) + field(text, 10))

    for n in range(transactions):
        a = rng.randrange(len(names))
        last, first = names[a]
        day = date(n * 365 // transactions)
        kind = rng.random()
        if kind < 0.25:  # payment on account
            amount = single(rng.randrange(500, 20000) / 100.0)
            balance = single(single(balances[a]) - amount)
            status = "P"
            if balance < 0.01:
                balance, status = 0.0, "N"
            text = number_text(balance) if balance > 0 else "0"
            master.append(transaction(first, last, "0", "0", "0", number_text(amount), "0",
                                      "PAY ON ACCT.", status, day, text))
        elif kind < 0.35:  # first order of a new account: amounts right-justified
            quantity = rng.randrange(1, 5)
            price = single(rng.randrange(100, 9000) / 100.0)
            amount = single(price * quantity)
            tax = single(amount * single(TAX_RATE))
            delivery = single(rng.choice([0, 0, 5, 7.5]))
            total = single(single(amount + tax) + delivery)
            received = single(rng.choice([0, 0, 10, total, total + 5]))
            charge = total if received < total else received
            balance = single(total - received)
            if balance < 0.01:
                balance = 0.0
            balances[a] = single(balances[a] + charge - received)
            master.append(transaction(
                first, last, right(number_text(charge), 10), right(number_text(tax), 10),
                right(number_text(delivery), 10), right(number_text(received), 10),
                str(quantity), rng.choice(DESCRIPTIONS), " ", day, number_text(balance)))
        else:  # card order, a quarter of them with the FTD discount
            quantity = single(rng.randrange(1, 4))
            cost = float(Decimal(rng.randrange(100, 9000)) / 100)
            charge = cost * quantity
            paid = single(rng.choice([0, 0, 0, 5, 20]))
            if rng.random() < 0.25:
                charge = charge - FTD_RATE * charge
                tax_text = delivery_text = " 0"
            else:
                delivery = single(rng.choice([0, 0, 4, 6]))
                tax = single(single(TAX_RATE) * charge)
                charge = tax + charge + delivery
                tax_text = number_text(tax)
                delivery_text = right(number_text(delivery), 10)
            balance = single(single(balances[a] + charge) - paid)
            balances[a] = balance
            master.append(transaction(first, last, number_text(charge, 16), tax_text,
                                      delivery_text, number_text(paid), number_text(quantity),
                                      rng.choice(DESCRIPTIONS), " ", day, number_text(balance)))

    # A negative payment (a refund): amounts blank.
    last, first = names[30]
    master.append(transaction(first, last, "", "", "", "-5", "0", "PAY ON ACCT.", "P",
                              "12-20-1994", number_text(balances[30] + 5)))
    # The damaged record: its date and charge cannot be read.
    last, first = names[31]
    master.insert(len(names) + 10, transaction(first, last, " 4O.50", " .2", "0", "0", "1",
                                               "ROSES", " ", "13-45-1994", " 4"))
    # The cleared account: every one of its records rewritten as a zero record.
    for n, record in enumerate(master):
        if record[:36] == field(names[cleared][1], 18) + field(names[cleared][0], 18):
            master[n] = transaction(names[cleared][1], names[cleared][0], "0", "0", "0", "0",
                                    "0", "CLEARED ACCOUNT BALANCE", " ", "12-28-1994", "0")

    records = []
    for a, (last, first) in enumerate(names):
        street, flag, balance = "%d MAIN ST" % (a + 1), " ", number_text(balances[a])
        zipcode = "%05d" % (60000 + a)
        if a == 7:
            zipcode = "02134"  # a spreadsheet would make it 2134
        if a == 8:
            street = '=HYPERLINK("http://x.ex","A")'  # a spreadsheet would run it
        if a == deleted:
            first, street = ("*" + first)[:18], "DELETE"
        if a == cleared:
            flag, balance = "P", "0"
        records.append(account(last, first, street, "SPRINGFIELD, IL", zipcode,
                               "217 555 %04d" % a, flag, balance))

    folder = Path(folder)
    (folder / "NAMES.DAT").write_bytes(b"".join(records))
    (folder / "master.dat").write_bytes(b"".join(master))  # found whatever its case
    return folder


if __name__ == "__main__":
    args = sys.argv[1:]
    make_shop(args[0], *(int(a) for a in args[1:]))

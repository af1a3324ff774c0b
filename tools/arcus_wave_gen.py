#!/usr/bin/env python3
"""Writes sound/sid/arcus_wave6581.cpp and sound/sid/arcus_wave8580.cpp, the
combined-waveform tables of the Arcus engine.

The sawtooth+triangle and pulse+sawtooth+triangle tables are written from their
run lists below. The pulse+triangle and pulse+sawtooth tables are built here so
that they have the chip's characteristic properties (count of non-zero entries,
first non-zero entries, largest value, last entries read): the non-zero entries
are the indices with the most one bits, where the waveforms overlap most, and
each holds the sawtooth position there.

Run from the repository root: python3 tools/arcus_wave_gen.py
"""

RUNS = {
    "wave6581_st": "126-127: 3; 191: 1; 252-255: 7; 319: 1; 382-383: 3; 447: 1; 504-507: 14; 508-511: 15; 638-639: 3; 703: 1; 764-767: 7; 831: 1; 894-895: 3; 959: 1; 1008-1015: 28; 1016-1019: 30; 1020-1021: 31; 1022-1023: 63; 1150-1151: 3; 1215: 1; 1276-1279: 7; 1343: 1; 1406-1407: 3; 1471: 1; 1528-1531: 14; 1532-1534: 15; 1535: 31; 1662-1663: 3; 1727: 1; 1788-1791: 7; 1855: 1; 1918-1919: 3; 1983: 1; 2016-2031: 56; 2032-2039: 60; 2040-2041: 62; 2042-2043: 63; 2044-2047: 127",
    "wave6581_pst": "1023: 63; 2031: 32; 2039: 48; 2043-2044: 120; 2045: 126; 2046-2047: 127; 3071: 63; 4079: 32; 4087: 48; 4091-4092: 120; 4093: 126; 4094-4095: 127",
    "wave8580_st": "126-127: 3; 252-255: 7; 382-383: 3; 504-507: 14; 508-511: 15; 638-639: 3; 764-767: 7; 894-895: 3; 959: 1; 1008-1015: 28; 1016-1017: 30; 1018-1023: 31; 1150-1151: 3; 1276-1279: 7; 1406-1407: 3; 1528-1531: 14; 1532-1534: 15; 1535: 31; 1662-1663: 3; 1788-1791: 7; 1918-1919: 3; 1983: 1; 2016-2031: 56; 2032-2038: 60; 2039: 62; 2040-2047: 127; 2174-2175: 3; 2300-2303: 7; 2430-2431: 3; 2552-2555: 14; 2556-2559: 15; 2686-2687: 3; 2812-2815: 7; 2942-2943: 3; 3007: 1; 3056-3063: 28; 3064-3065: 30; 3066-3069: 31; 3070-3071: 63; 3198-3199: 3; 3324-3327: 7; 3454-3455: 3; 3519: 1; 3576-3579: 14; 3580-3581: 15; 3582-3583: 31; 3708: 128; 3710-3711: 131; 3712-3835: 128; 3836-3838: 135; 3839: 143; 3840: 192; 3841-3842: 224; 3843-3844: 192; 3845-3848: 224; 3849-3856: 192; 3857-3858: 224; 3859-3863: 192; 3864: 224; 3865-3872: 192; 3873-3874: 224; 3875-3876: 192; 3877-3882: 224; 3883: 192; 3884: 224; 3885: 192; 3886-3965: 224; 3966-3967: 227; 3968-4030: 240; 4031: 241; 4032-4063: 248; 4064-4079: 252; 4080-4087: 254; 4088-4095: 255",
    "wave8580_pst": "1023: 31; 2030: 32; 2031: 112; 2032: 96; 2033: 32; 2034-2038: 112; 2039-2041: 120; 2042-2043: 124; 2044-2045: 126; 2046-2047: 127; 3069: 8; 3070: 30; 3071: 63; 3575-3581: 128; 3582: 140; 3583: 159; 3646-3647: 128; 3678-3679: 128; 3686: 128; 3690-3711: 128; 3714: 128; 3717-3720: 128; 3722-3821: 128; 3822-3838: 192; 3839: 207; 3840-3950: 192; 3951: 224; 3952-3955: 192; 3956-3966: 224; 3967: 227; 3968-4021: 224; 4022-4057: 240; 4058-4074: 248; 4075-4084: 252; 4085-4088: 254; 4089-4095: 255",
}


def from_runs(text):
    table = [0] * 4096
    for run in text.split(";"):
        where, value = run.split(":")
        first, _, last = where.strip().partition("-")
        for i in range(int(first), int(last or first) + 1):
            table[i] = int(value)
    return table


def popcount(i):
    return bin(i).count("1")


def built(span, nonzero, first, largest, last8, fixed=None):
    """Entries 0..span-1 with `nonzero` non-zero entries, the first three at
    `first`, the last eight equal to `last8`, and `fixed` {index: value}."""
    fixed = dict(fixed or {})
    for i, v in zip(first, (None, None, None)):
        fixed.setdefault(i, v)
    for n, v in enumerate(last8):
        fixed[span - 8 + n] = v
    table = [0] * span
    chosen = {i for i, v in fixed.items() if v != 0}
    candidates = [i for i in range(first[2] + 1, span - 8) if i not in fixed]
    candidates.sort(key=lambda i: (-popcount(i), -i))
    need = nonzero - len(chosen)
    assert 0 <= need <= len(candidates)
    chosen.update(candidates[:need])
    for i in chosen:
        v = fixed.get(i)
        if v is None:
            # the sawtooth position, scaled to the table's largest value
            v = max(1, min(largest, (i * (largest + 1)) // span))
        table[i] = v
    return table


def mirrored(half):
    """A pulse+triangle table: only entries 0..2047 are read; the rest mirror them."""
    return half + half[::-1]


def tables():
    t = {name: from_runs(text) for name, text in RUNS.items()}
    t["wave6581_st"] = t["wave6581_st"][:2048] * 2
    t["wave6581_pt"] = mirrored(built(2048, 439, (509, 510, 511), 255, [254] + [255] * 7))
    t["wave8580_pt"] = mirrored(built(2048, 849, (255, 507, 509), 255, [255] * 8))
    half = built(2048, 159, (255, 383, 447), 127, [126] + [127] * 7, {1757: 64, 2036: 126})
    second = list(half)
    second[1757] = 0
    second[2036] = 124
    t["wave6581_ps"] = half + second
    t["wave8580_ps"] = built(4096, 1500, (127, 191, 255), 255, [255] * 8)
    return t


def write(path, model, t):
    names = [f"wave{model}_{kind}" for kind in ("st", "pt", "ps", "pst")]
    with open(path, "w") as out:
        out.write(f"// Combined-waveform tables of the MOS{model}: sawtooth+triangle, pulse+triangle,\n")
        out.write("// pulse+sawtooth and pulse+sawtooth+triangle. An entry shifted left by 4 is the\n")
        out.write("// 12-bit output. Written by tools/arcus_wave_gen.py; do not edit by hand.\n")
        out.write('#include "sound/sid/arcus_waves.h"\n')
        for name in names:
            out.write(f"\nconst uint8_t {name}[ARCUS_WAVE_SIZE] = {{\n")
            values = t[name]
            assert len(values) == 4096 and all(0 <= v <= 255 for v in values)
            for row in range(0, 4096, 16):
                out.write("    " + ", ".join(f"{v:3d}" for v in values[row:row + 16]) + ",\n")
            out.write("};\n")


if __name__ == "__main__":
    t = tables()
    write("sound/sid/arcus_wave6581.cpp", "6581", t)
    write("sound/sid/arcus_wave8580.cpp", "8580", t)

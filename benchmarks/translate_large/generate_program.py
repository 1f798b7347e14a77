#!/usr/bin/env python3
"""Writes the C of a large guest program, the same every time: some 1,500 pages of code in the shape
programs have (integer and floating-point functions, loops, switch tables, calls to functions on other
pages, direct and through a table, loads and stores into arrays and records), run twice from start to end.

    generate_program.py OUT-DIR FILES FUNCTIONS-PER-FILE

OUT-DIR receives large.h, large_main.c and large_NN.c for NN from 00 to FILES - 1."""
import os
import sys

WORDS, FLOATS, DOUBLES, RECORDS, BYTES, TABLE = 4096, 1024, 512, 256, 8192, 256


class Draws:
    """xorshift64*: the program depends on nothing but this seed and the counts."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        x = self.state
        x ^= x >> 12
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= x >> 27
        self.state = x
        return (x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        return (self.next() >> 11) % n

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def pick(self, items):
        return items[self.below(len(items))]

    def word(self):
        return self.next() >> 32

    def odd(self):
        return self.word() | 1

    def real(self, low, high):
        return low + (high - low) * (self.below(1 << 20) / float(1 << 20))


def hexword(value):
    return "0x%08Xu" % (value & 0xFFFFFFFF)


def fconst(value):
    return "%.6ff" % value


class Fields(dict):
    """The named values of a statement's template, each drawn the first time the template names it."""

    def __init__(self, d, makers):
        super().__init__()
        self.d, self.makers = d, makers

    def __missing__(self, key):
        self[key] = value = self.makers[key](self.d, self)
        return value


def statement(d, templates, makers):
    return d.pick(templates).format_map(Fields(d, makers))


# Statements of the integer loops, on u32 a and b, the loaded word w and the count i.
INT_STATEMENTS = f"""a = a * {{odd}} + w;
b ^= (a << {{s}}) | (a >> {{rest}});
a += b >> {{s}};
if (w & {{bit}}) a ^= {{k}}; else b += w;
b = (b & {{k}}) | (a & ~{{k}});
a -= (s32)w < 0 ? {{k}} : w;
b += a / (w | 1u);
b += (u32)((s32)a / ((s32)(w & 0x7FFF) + 1));
a = a < b ? a : b ^ w;
b += (u32)__builtin_clz(a | 1u);
a += large_bytes[(w ^ i) & {BYTES - 1}];
b ^= (u32)(s16)large_halves[(a + i) & {BYTES // 2 - 1}];
a += (u32)(s16)w;
{{{{ const u64 p = (u64)a * w; a = (u32)(p >> 32) ^ (u32)p; }}}}
b = (s32)b > (s32)a ? b - a : a - b;
a ^= a >> {{s}}; a *= {{odd}};
if ((s32)(a - b) < {{small}}) ++b;
b += (a & 0xFF) * {{byte}}u;
a = (a >> {{s}}) | (b << {{rest}});
large_words[(b + i) & {WORDS - 1}] ^= a;""".splitlines()
INT_FIELDS = {
    "odd": lambda d, f: hexword(d.odd()),
    "s": lambda d, f: d.between(1, 31),
    "rest": lambda d, f: 32 - f["s"],
    "bit": lambda d, f: hexword(1 << d.below(32)),
    "k": lambda d, f: hexword(d.word()),
    "small": lambda d, f: d.between(-1000, 1000),
    "byte": lambda d, f: d.between(2, 255),
}


def int_statement(d):
    return statement(d, INT_STATEMENTS, INT_FIELDS)


def int_mix(d, name):
    n = d.between(6, 40)
    body = "\n    ".join(int_statement(d) for _ in range(d.between(3, 9)))
    store = ""
    if d.below(2):
        store = f"\n    large_words[(b ^ i) & {WORDS - 1}] = a + {hexword(d.word())};"
    return f"""u32 {name}(u32 x) {{
  u32 a = x ^ {hexword(d.word())}, b = x * {hexword(d.odd())} + {hexword(d.word())};
  for (u32 i = 0; i < {n}u; ++i) {{
    const u32 w = large_words[(a + i * {d.between(1, 97)}u) & {WORDS - 1}];
    {body}{store}
  }}
  return a ^ b;
}}
"""


# Statements of the float loops, on s and t (float or double: {real}), the loaded value v and double e.
FLOAT_STATEMENTS = """s = s * v + {c};
t = t - v * {c};
s = s / (v + {c});
e += (double)s * {fraction:.6f};
if (s > {limit}) s *= 0.5f;
t = t < 0.0f ? -t : t;
s = (s + t) * {half};
t = (float)((s32)(s * 16.0f) & 0xFF) * 0.0625f + v;
if (t > s) {{ const {real} q = s; s = t; t = q; }}
e = e * {decay:.6f} + (double)t;
s += (float)(i & 7) * {step};
t = s * t - v;""".splitlines()
FLOAT_FIELDS = {
    "c": lambda d, f: fconst(d.real(0.1, 1.9)),
    "fraction": lambda d, f: d.real(0.001, 0.5),
    "limit": lambda d, f: fconst(d.real(2, 50)),
    "half": lambda d, f: fconst(d.real(0.3, 0.7)),
    "decay": lambda d, f: d.real(0.5, 0.99),
    "step": lambda d, f: fconst(d.real(0.01, 0.1)),
}


def float_statement(d, real):
    return statement(d, FLOAT_STATEMENTS, {**FLOAT_FIELDS, "real": lambda d, f: real})


def float_work(d, name):
    n = d.between(6, 32)
    real = d.pick(["float", "float", "double"])
    array = "large_floats" if real == "float" else "large_doubles"
    size = FLOATS if real == "float" else DOUBLES
    body = "\n    ".join(float_statement(d, real) for _ in range(d.between(3, 8)))
    return f"""u32 {name}(u32 x) {{
  {real} s = ({real})(x & 255) * 0.125f + {fconst(d.real(0.1, 2))}, t = {fconst(d.real(0.1, 2))};
  double e = {d.real(0, 1):.6f};
  for (u32 i = 0; i < {n}u; ++i) {{
    const {real} v = {array}[(x + i * {d.between(1, 31)}u) & {size - 1}];
    {body}
    /* Kept in range, as such code keeps its values: a value out of it or not a number starts again. */
    if (!(s < 64.0f && s > -64.0f)) s = v;
    if (!(t < 64.0f && t > -64.0f)) t = v * 0.5f;
    {array}[(x ^ (i * {d.between(1, 13)}u)) & {size - 1}] =
        ({real})(s * 0.25f + t * 0.0625f) * 0.03125f + v * 0.5f + 0.5f;
  }}
  return (u32)(s32)(s * 1000.0f) ^ (u32)(s32)(t * 100.0f) ^ (u32)(s32)(e * 10.0);
}}
"""


def switch_table(d, name):
    cases = d.between(8, 24)
    n = d.between(4, 24)
    arms = []
    for k in range(cases):
        arms.append(f"      case {k}: {int_statement(d)} acc += {hexword(d.word())}; break;")
    arms = "\n".join(arms)
    return f"""u32 {name}(u32 x) {{
  u32 a = x, b = {hexword(d.word())}, acc = {hexword(d.word())};
  for (u32 i = 0; i < {n}u; ++i) {{
    const u32 w = large_words[(a ^ i) & {WORDS - 1}];
    switch ((a + i * {d.odd() & 0xFFFF}u) % {cases}u) {{
{arms}
      default: acc ^= w;
    }}
    acc += a ^ b;
  }}
  return acc;
}}
"""


def record_walk(d, name):
    n = d.between(4, 24)
    return f"""u32 {name}(u32 x) {{
  struct Record* r = &large_records[x & {RECORDS - 1}];
  u32 h = {hexword(d.word())};
  for (u32 i = 0; i < {n}u; ++i) {{
    struct Record* q = &large_records[(r->link + i * {d.between(1, 29)}u) & {RECORDS - 1}];
    q->value = (s32)((u32)q->value + (h >> {d.between(1, 12)}) - (u32)(r->value / {d.pick([2, 3, 4, 7, 8])}));
    q->flags ^= (u16)(h >> {d.between(0, 16)});
    q->tag = (u8)(q->tag + i + {d.between(1, 200)}u);
    q->weight = q->weight * {fconst(d.real(0.2, 0.9))} + (float)(q->value & 1023) * 0.001f;
    q->total += (double)q->weight * {d.real(0.1, 2):.6f};
    q->link = (q->link + h) & {RECORDS - 1}u;
    h = h * {d.pick([31, 33, 131, 65599])}u + q->key + q->flags + q->tag;
    r = q;
  }}
  return h ^ (u32)r->value;
}}
"""


def byte_sums(d, name):
    n = d.between(16, 64)
    modulus = d.pick([65521, 65519, 251, 4093])
    return f"""u32 {name}(u32 x) {{
  u32 a = 1, b = {d.below(1000)}u;
  const u32 at = (x * {hexword(d.odd())}) & {BYTES - 1};
  for (u32 i = 0; i < {n}u; ++i) {{
    const u8 c = large_bytes[(at + i) & {BYTES - 1}];
    a = (a + c) % {modulus}u;
    b = (b + a) % {modulus}u;
    large_bytes[(at + i * {d.between(2, 9)}u) & {BYTES - 1}] = (u8)(c ^ b);
  }}
  return (b << 16) | a;
}}
"""


def wide_work(d, name):
    n = d.between(4, 20)
    s = d.between(1, 63)
    division = f"\n    h += z / ((z >> {d.between(8, 40)}) | 1u);" if d.below(4) == 0 else ""
    return f"""u32 {name}(u32 x) {{
  u64 h = (u64)x * 0x{d.next() | 1:016X}ull + 0x{d.next():016X}ull;
  for (u32 i = 0; i < {n}u; ++i) {{
    const u64 z = ((u64)large_words[(x + i) & {WORDS - 1}] << 32) | large_words[(x ^ i) & {WORDS - 1}];
    h ^= z;
    h = (h << {s}) | (h >> {64 - s});
    h *= 0x{d.next() | 1:016X}ull;
    if ((s64)h < 0) h += z >> {d.between(1, 31)};{division}
  }}
  return (u32)(h >> 32) ^ (u32)h;
}}
"""


def straight_line(d, name):
    lines = "\n  ".join(int_statement(d) for _ in range(d.between(12, 40)))
    return f"""u32 {name}(u32 x) {{
  u32 a = x + {hexword(d.word())}, b = x ^ {hexword(d.word())};
  const u32 w = large_words[x & {WORDS - 1}], i = x >> {d.between(1, 9)};
  {lines}
  return a + b + w;
}}
"""


def caller(d, name, leaves):
    calls = [d.pick(leaves) for _ in range(d.between(2, 5))]
    lines = [f"u32 r = {calls[0]}(x ^ {hexword(d.word())});"]
    for c in calls[1:]:
        lines.append(d.pick([
            f"r += {c}(r);",
            f"if (r & {hexword(1 << d.below(16))}) r ^= {c}(r + x); else r += x * {d.odd() & 0xFFFF}u;",
            f"r = r * {hexword(d.odd())} + {c}(x);",
        ]))
    lines.append(f"r += large_table[(r >> {d.between(0, 20)}) & {TABLE - 1}](r);")
    body = "\n  ".join(lines)
    return calls, f"""u32 {name}(u32 x) {{
  {body}
  return r;
}}
"""


LEAVES = [(int_mix, 6), (float_work, 4), (switch_table, 3), (record_walk, 2), (byte_sums, 1), (wide_work, 2),
          (straight_line, 2)]


def pick_leaf(d):
    total = sum(w for _, w in LEAVES)
    roll = d.below(total)
    for kind, weight in LEAVES:
        if roll < weight:
            return kind
        roll -= weight
    return LEAVES[-1][0]


def main():
    out, files, per_file = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    d = Draws(0x5AB1_0064_1A46_E000)
    os.makedirs(out, exist_ok=True)
    # Every fifth function calls others: leaves only, on any page, so that the run stays bounded.
    names = [[f"large_{f:02d}_{k:03d}" for k in range(per_file)] for f in range(files)]
    is_caller = [[k % 5 == 4 for k in range(per_file)] for f in range(files)]
    leaves = [names[f][k] for f in range(files) for k in range(per_file) if not is_caller[f][k]]
    table = [d.pick(leaves) for _ in range(TABLE)]

    header = f"""/* The large program's shared declarations (written by generate_program.py). */
#ifndef LARGE_H
#define LARGE_H
#include "guest.h"
typedef signed short s16;
typedef signed long long s64;
struct Record {{
  u32 key;
  s32 value;
  u16 flags;
  u8 tag;
  float weight;
  double total;
  u32 link;
}};
extern u32 large_words[{WORDS}];
extern float large_floats[{FLOATS}];
extern double large_doubles[{DOUBLES}];
extern struct Record large_records[{RECORDS}];
extern u8 large_bytes[{BYTES}];
extern s16 large_halves[{BYTES // 2}];
typedef u32 (*large_step)(u32);
extern large_step const large_table[{TABLE}];
#endif
"""
    with open(os.path.join(out, "large.h"), "w") as h:
        h.write(header)

    for f in range(files):
        parts, externs = [], set()
        for k in range(per_file):
            name = names[f][k]
            if is_caller[f][k]:
                calls, text = caller(d, name, leaves)
                externs.update(c for c in calls)
            else:
                text = pick_leaf(d)(d, name)
            parts.append("__attribute__((noinline)) " + text)
        driver = [f"u32 large_file_{f:02d}(u32 x) {{"]
        for k in range(per_file):
            driver.append(f"  x = x * 0x9E3779B1u + {names[f][k]}(x);")
        driver += ["  return x;", "}", ""]
        with open(os.path.join(out, f"large_{f:02d}.c"), "w") as c:
            c.write(f"/* File {f} of the large program (written by generate_program.py). */\n")
            c.write('#include "large.h"\n\n')
            own = set(names[f])
            for e in sorted(externs - own):
                c.write(f"u32 {e}(u32 x);\n")
            for name in names[f]:
                c.write(f"u32 {name}(u32 x);\n")
            c.write("\n" + "\n".join(parts) + "\n" + "\n".join(driver))

    declarations = "\n".join([f"u32 {t}(u32 x);" for t in sorted(set(table))] +
                              [f"u32 large_file_{f:02d}(u32 x);" for f in range(files)])
    entries = "\n".join(f"  {t}," for t in table)
    runs = "\n".join(f"    large_results[{f}] ^= x = large_file_{f:02d}(x);" for f in range(files))
    main_c = f"""/* The large program's data and its run (written by generate_program.py). */
#include "large.h"

u32 large_words[{WORDS}];
float large_floats[{FLOATS}];
double large_doubles[{DOUBLES}];
struct Record large_records[{RECORDS}];
u8 large_bytes[{BYTES}];
s16 large_halves[{BYTES // 2}];
/* What each file's run left; the rest of the end state is the arrays above. */
volatile u32 large_results[{files}];

{declarations}
large_step const large_table[{TABLE}] = {{
{entries}
}};

static u32 next(u32* s) {{ return *s = *s * 1664525u + 1013904223u; }}

static void fill(void) {{
  u32 s = 0x12345678u;
  for (u32 i = 0; i < {WORDS}u; ++i) large_words[i] = next(&s);
  for (u32 i = 0; i < {FLOATS}u; ++i) large_floats[i] = 0.5f + (float)(next(&s) >> 8) * (1.5f / 16777216.0f);
  for (u32 i = 0; i < {DOUBLES}u; ++i) large_doubles[i] = 0.25 + (double)(next(&s) >> 4) * (1.0 / 268435456.0);
  for (u32 i = 0; i < {RECORDS}u; ++i) {{
    struct Record* r = &large_records[i];
    r->key = next(&s);
    r->value = (s32)(s >> 12) - 0x40000;
    r->flags = (u16)s;
    r->tag = (u8)(s >> 24);
    r->weight = (float)(s & 0xFFFF) * (1.0f / 65536.0f);
    r->total = 0.0;
    r->link = (s >> 8) & {RECORDS - 1}u;
  }}
  for (u32 i = 0; i < {BYTES}u; ++i) large_bytes[i] = (u8)(next(&s) >> 24);
  for (u32 i = 0; i < {BYTES // 2}u; ++i) large_halves[i] = (s16)(next(&s) >> 16);
}}

int main(void) {{
  fill();
  u32 x = 1;
  /* Twice: the second time round every page is already bound. */
  for (u32 round = 0; round < 2; ++round) {{
{runs}
  }}
  return (int)(x & 0x7FFFFFFF);
}}
"""
    with open(os.path.join(out, "large_main.c"), "w") as m:
        m.write(main_c)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the deep and wide seeds of the structured fuzz targets into tests/fuzz/corpus.

Short hand-written seeds leave the fuzzers near short inputs; these give them the shapes that
stress a reader's recursion, its bounds and its messages: lists and objects nested thousands
deep, rows and lists thousands wide, very long names, numbers and texts. Each seed stays below
the -max_len that .ci/run gives the fuzzers, and below the depth at which a reader still known
to recurse without bound would overflow its stack (such a seed is kept out until its fix lands).

Run from anywhere: python3 tests/fuzz/make_shapes.py
"""
import json
import os

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

# Nesting kept well below the 10^5 levels at which the kalman command's message
# still overflows the stack under AddressSanitizer.
DEPTH = 20000
WIDTH = 3000


def write(target, name, data):
    path = os.path.join(CORPUS, target, name)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def kalman_model_seeds():
    deep_list = '{"x0": ' + "[" * DEPTH + "1.5" + "]" * DEPTH + ', "Phi": 1, "H": 1, "Q": 0, "R": 1, "P0": 1}'
    write("fuzz_kalman_model", "shape_deep_list.json", deep_list)
    deep_object = '{"Phi": ' + '{"a": ' * (DEPTH // 4) + "1" + "}" * (DEPTH // 4) + "}"
    write("fuzz_kalman_model", "shape_deep_object.json", deep_object)
    wide_x0 = {"Phi": 1, "H": 1, "Q": 0.01, "R": 0.5, "P0": 1, "x0": [[1.5 + k for k in range(WIDTH)]]}
    write("fuzz_kalman_model", "shape_wide_list.json", json.dumps(wide_x0))
    # The largest model that filters: 20 states, one measurement.
    n = 20
    identity = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    full = {"Phi": identity, "H": [[1.0] * n], "Q": [[0.01 * (i == j) for j in range(n)] for i in range(n)],
            "R": [[0.5]], "x0": [0.25 * i for i in range(n)], "P0": identity}
    write("fuzz_kalman_model", "shape_twenty_states.json", json.dumps(full))
    many_keys = "{" + ", ".join('"k%d": %d' % (k, k) for k in range(WIDTH)) + ', "Phi": 1, "H": 1}'
    write("fuzz_kalman_model", "shape_many_keys.json", many_keys)
    write("fuzz_kalman_model", "shape_long_string.json", '{"x0": "' + "x" * (4 * WIDTH) + '", "H": 1}')


def number_columns_seeds():
    # The first byte chooses the element type (low two bits) and whether one
    # or two columns are allowed (bit 2); see fuzz_number_columns.cpp.
    doubles, integers, longs, singles_two_columns = b"\x00", b"\x03", b"\x02", b"\x05"
    write("fuzz_number_columns", "shape_wide_row.txt", doubles + " ".join("%.9g" % (k / 7) for k in range(WIDTH)).encode())
    write("fuzz_number_columns", "shape_many_rows.txt", longs + b"".join(b"%d %d\n" % (k, -k) for k in range(WIDTH)))
    long_numbers = b" ".join([b"1" * 5000, b"0." + b"0" * 5000 + b"1", b"9" * 400 + b"e-400", b"1e" + b"9" * 400])
    write("fuzz_number_columns", "shape_long_numbers.txt", doubles + long_numbers + b"\n")
    ragged = b"".join(b" ".join(b"%d" % j for j in range(k % 7 + 1)) + b"\n" for k in range(WIDTH // 4))
    write("fuzz_number_columns", "shape_ragged_rows.txt", integers + ragged)
    write("fuzz_number_columns", "shape_two_column_rows.txt",
          singles_two_columns + b"".join(b"%g\t%g\n" % (k * 0.5, k * 1e30) for k in range(WIDTH // 2)))


def property_bag_seeds():
    write("fuzz_property_bag", "shape_many_properties.txt",
          "".join("p%d\tLong\t%d\n" % (k, k) for k in range(WIDTH)))
    write("fuzz_property_bag", "shape_long_name.txt", "n" * (4 * WIDTH) + "\tDouble\t1.5\n")
    write("fuzz_property_bag", "shape_long_escaped_text.txt",
          "s\tString\t" + "\\u0001\\t\\n\\\\" * (WIDTH // 2) + "\n")
    write("fuzz_property_bag", "shape_twice_far_apart.txt",
          "first\tInteger\t1\n" + "".join("q%d\tBoolean\tTrue\n" % k for k in range(WIDTH // 2)) + "first\tInteger\t2\n")


if __name__ == "__main__":
    kalman_model_seeds()
    number_columns_seeds()
    property_bag_seeds()

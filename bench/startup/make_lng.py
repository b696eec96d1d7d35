#!/usr/bin/env python3
"""Writes the language file of the start-up benchmark.

    make_lng.py FILE

FILE receives an uninstall.lng whose message section is as long as one can
be (65,536 bytes from its marker): entries "Menu item number N" of dialog
SETUPDLG with translations of about 20 bytes, as the language file benchmark
(bench/lang_bench.cpp) loads; the program reads, indexes and sorts all of it
at start-up.
"""
import sys
import zlib

SECTION_SIZE = 65536


def key(text, context):
    # The key of a dialog text: the CRC-32 of '$', the context and the text.
    return "%08x" % (zlib.crc32(("$" + context + text).encode("ascii")) & 0xFFFFFFFF)


def main():
    header = "; language file\r\n"
    section = "***messages***\r\n"
    number = 0
    while True:
        line = '%s="Eintrag Nr. %06d\\t"\r\n' % (key("Menu item number %d" % number, "SETUPDLG"), number)
        if len(header) + len(section) + len(line) > SECTION_SIZE:
            break
        section += line
        number += 1
    with open(sys.argv[1], "wb") as f:
        f.write((header + section).encode("ascii"))


if __name__ == "__main__":
    main()

#!/ usr / bin / python3
"""Kelvane's file format written out apart from the program, for the tests to compare with.

A password's bytes come from Python's own codecs for the Windows code page; they are cut into
groups of three bytes, each group's decimal byte values are joined into one number, the seed,
and each seed's keystream is XORed over the whole file, one pass per group. The keystream:
state = state * 134775813 + 1 modulo 2**32, then the top eight bits of the new state.

  reference_cipher.py encode CODEPAGE HEX...
      for each UTF-8 text given in hex, a line with its bytes in the code page in hex, or
      "refused" when the code page does not map one of its characters
  reference_cipher.py encrypt CODEPAGE HEX INPUT OUTPUT
      writes INPUT encrypted with the password (UTF-8, in hex) to OUTPUT
"""

import sys


def encode(code_page, text):
    return text.encode("cp" + code_page, errors="strict")


def seeds(password):
    return [int("".join(str(b) for b in password[i:i + 3])) for i in range(0, len(password), 3)]


def xor_keystream(data, seed):
    state = seed
    for i in range(len(data)):
        state = (state * 134775813 + 1) % 2**32
        data[i] ^= state >> 24


def main(args):
    if len(args) >= 2 and args[0] == "encode":
        for text in args[2:]:
            try:
                print(encode(args[1], bytes.fromhex(text).decode("utf-8")).hex().upper())
            except UnicodeEncodeError:
                print("refused")
        return 0
    if len(args) == 5 and args[0] == "encrypt":
        password = encode(args[1], bytes.fromhex(args[2]).decode("utf-8"))
        if not 1 <= len(password) <= 9:
            print("a password is one to nine bytes", file=sys.stderr)
            return 1
        with open(args[3], "rb") as f:
            data = bytearray(f.read())
        for seed in seeds(password):
            xor_keystream(data, seed)
        with open(args[4], "wb") as f:
            f.write(data)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own and types PASSPHRASE at each of its passphrase
prompts: age reads passphrases from a terminal only.

Usage: age_pty.py PASSPHRASE COMMAND [ARG]...
Exits with the command's status; what it showed on the terminal goes to standard error."""
import os
import pty
import re
import select
import sys


def main():
    passphrase = sys.argv[1].encode()
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[2], sys.argv[2:])
    shown = b""
    answered = 0
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            sys.stderr.write("age_pty: no output for 60 s\n")
            os.kill(pid, 9)
            break
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        shown += data
        # One answer for each prompt that has appeared.
        if len(re.findall(rb"passphrase[^:\n]*:", shown.lower())) > answered:
            answered += 1
            os.write(master, passphrase + b"\n")
    _, status = os.waitpid(pid, 0)
    sys.stderr.write(shown.decode(errors="replace"))
    sys.exit(os.waitstatus_to_exitcode(status))


main()

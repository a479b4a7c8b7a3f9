#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own and types PASSPHRASE at each of its password or
passphrase prompts: age reads passphrases from a terminal only.

Usage: age_pty.py [--stdin FILE] [--stdout FILE] PASSPHRASE COMMAND [ARG]...
With --stdin or --stdout, the command's standard input or output is that file instead of the
terminal, which stays its controlling terminal.
Exits with the command's status; what it showed on the terminal goes to standard error."""
import os
import pty
import re
import select
import sys


def main():
    args = sys.argv[1:]
    redirects = {}
    while args and args[0] in ("--stdin", "--stdout"):
        redirects[args[0]] = args[1]
        args = args[2:]
    passphrase = args[0].encode()
    pid, master = pty.fork()
    if pid == 0:
        if "--stdin" in redirects:
            os.dup2(os.open(redirects["--stdin"], os.O_RDONLY), 0)
        if "--stdout" in redirects:
            os.dup2(os.open(redirects["--stdout"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 1)
        os.execvp(args[1], args[1:])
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
        if len(re.findall(rb"pass(?:word|phrase)[^:\n]*:", shown.lower())) > answered:
            answered += 1
            try:
                os.write(master, passphrase + b"\n")
            except OSError:
                break
    _, status = os.waitpid(pid, 0)
    sys.stderr.write(shown.decode(errors="replace"))
    sys.exit(os.waitstatus_to_exitcode(status))


main()

#!/usr/bin/env bash
# kelvane-cli against the real age and age-keygen from Debian, as processes: each opens the
# other's files (passphrase, recipients, identities, armor), also through standard input and
# output ('-'), a migrated legacy file opens in age, migrate writes no plain byte (strace of its
# writes), and --burn never follows a refusal.
# Usage: age_interop_test.sh KELVANE_CLI
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../windows/check.sh"
cli=$(realpath "$1")
pty="python3 $(dirname "$(realpath "${BASH_SOURCE[0]}")")/age_pty.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# age writes no output file for an empty payload.
opens() {  # PLAIN OPENED
  if [[ -s $1 ]]; then same "$1" "$2"; else [[ ! -s $2 ]]; fi
}

# Sizes around the 64 KiB chunk, and one of several chunks.
sizes=(0 1 65535 65536 65537 300000)
for size in "${sizes[@]}"; do head -c "$size" /dev/urandom >"plain-$size"; done

age-keygen -o theirs.key 2>/dev/null
their_recipient=$(age-keygen -y theirs.key)
echo "$their_recipient" >recipients.txt

for size in "${sizes[@]}"; do
  plain=plain-$size
  rm -f ./*.age ./*.asc opened-*
  # Passphrase: age asks on its terminal, kelvane-cli reads a line.
  $pty "pass $size" age -p -o theirs.age "$plain" 2>/dev/null || ran_badly "age -p ($size)"
  printf 'pass %s\n' "$size" | "$cli" decrypt --password-stdin theirs.age opened-1 >/dev/null ||
    ran_badly "decrypt of age's passphrase file ($size)"
  check "Kelvane opens age's passphrase file ($size bytes)" opens "$plain" opened-1
  printf 'pass %s\n' "$size" | "$cli" encrypt --age --password-stdin "$plain" ours.age >/dev/null ||
    ran_badly "encrypt --age ($size)"
  $pty "pass $size" age -d -o opened-2 ours.age 2>/dev/null || ran_badly "age -d ($size)"
  check "age opens Kelvane's passphrase file ($size bytes)" opens "$plain" opened-2
  # Recipients, from the command line and from a file, armored or not.
  "$cli" encrypt --age -r "$their_recipient" "$plain" ours-r.age >/dev/null
  "$cli" encrypt -a -R recipients.txt "$plain" ours-r.asc >/dev/null
  age -d -i theirs.key -o opened-3 ours-r.age || ran_badly "age -d -i ($size)"
  age -d -i theirs.key -o opened-4 ours-r.asc || ran_badly "age -d -i, armored ($size)"
  check "age opens Kelvane's file to its recipient ($size bytes)" opens "$plain" opened-3
  check "age opens Kelvane's armored file ($size bytes)" opens "$plain" opened-4
  age -r "$their_recipient" -o theirs-r.age "$plain"
  age -a -r "$their_recipient" -o theirs-r.asc "$plain"
  "$cli" decrypt -i theirs.key theirs-r.age opened-5 >/dev/null || ran_badly "decrypt -i ($size)"
  "$cli" decrypt -i theirs.key theirs-r.asc opened-6 >/dev/null || ran_badly "decrypt -i, armored ($size)"
  check "Kelvane opens age's file with age-keygen's identity ($size bytes)" opens "$plain" opened-5
  check "Kelvane opens age's armored file ($size bytes)" opens "$plain" opened-6
done

# Kelvane's identity, used by age; the file is the owner's alone and refuses to be replaced.
"$cli" keygen -o ours.key 2>keygen.err
our_recipient=$(sed -n 's/^Public key: //p' keygen.err)
check "keygen prints the public key age-keygen derives" test "$our_recipient" = "$(age-keygen -y ours.key)"
check "keygen's comment names the public key" grep -qx "# public key: $our_recipient" ours.key
check "keygen's file is owner-only" test "$(stat -c %a ours.key)" = 600
"$cli" keygen >piped.key 2>piped.err
check "keygen into a pipe or file tells the public key, as age-keygen" \
  test "$(sed -n 's/^Public key: //p' piped.err)" = "$(age-keygen -y piped.key)"
"$cli" keygen -o ours.key 2>/dev/null && replaced=0 || replaced=$?
check "keygen replaces no file" test "$replaced" -eq 1
age -r "$our_recipient" -o to-ours.age plain-300000
"$cli" decrypt -i ours.key to-ours.age opened-7 >/dev/null
check "Kelvane opens age's file to Kelvane's identity" same plain-300000 opened-7
"$cli" encrypt --age -r "$our_recipient" plain-300000 from-ours.age >/dev/null
age -d -i ours.key -o opened-8 from-ours.age
check "age opens a file with Kelvane's identity" same plain-300000 opened-8
"$cli" decrypt -i theirs.key to-ours.age opened-9 2>wrong.err >/dev/null && status=0 || status=$?
check "a foreign identity: no identity matches, naming the file" \
  grep -q "^kelvane-cli: to-ours.age: no identity matches" wrong.err
check "  and exit status 1, no output" test "$status" -eq 1 -a ! -e opened-9

# As strict as age: an identity in lower case, and an armor whose BEGIN line is indented, are
# refused by both, with no output.
tr 'A-Z' 'a-z' <theirs.key >lower.key
"$cli" decrypt -i lower.key theirs-r.age opened-13 2>lower.err >/dev/null && status=0 || status=$?
check "an identity in lower case is refused" test "$status" -eq 1 -a ! -e opened-13
check "  saying so" grep -q "^kelvane-cli: lower.key: line 3 is an identity in lower case" lower.err
check "  as age refuses it" bash -c "! age -d -i lower.key -o opened-14 theirs-r.age 2>/dev/null"
(printf ' '; cat theirs-r.asc) >indented.asc
"$cli" decrypt -i theirs.key indented.asc opened-15 2>indented.err >/dev/null && status=0 || status=$?
check "an armor indented on its BEGIN line is refused" test "$status" -eq 1 -a ! -e opened-15
check "  saying so" grep -q "^kelvane-cli: indented.asc: the armor is broken: its BEGIN line is indented" indented.err
check "  as age refuses it" bash -c "! age -d -i theirs.key -o opened-16 indented.asc 2>/dev/null"

# A legacy file of text with a marker, moved to age: age opens it, and no write of the moving
# process carries a plain byte of it. The same trace of a legacy decrypt shows the marker, so the
# trace does see plain bytes where they are written.
for i in $(seq 5000); do echo "KELVANE-MARKER-7f3a line $i of a plain report"; done >report.txt
printf 'abc123\n' | "$cli" encrypt --password-stdin report.txt report.enc >/dev/null
traced() {  # TRACE COMMAND...: the command under strace, its writes' bytes in hex in TRACE
  local trace=$1
  shift
  strace -f -qq -s 4194304 -xx -o "$trace" \
    -e trace=write,pwrite64,writev,pwritev,pwritev2,sendfile,splice,copy_file_range "$@"
}
marker_hex=$(printf 'KELVANE-MARKER' | od -An -tx1 | tr -d ' \n' | sed 's/../\\\\x&/g')
printf 'abc123\nnew pass\n' | traced migrate.trace "$cli" migrate --password-stdin report.enc report.age >/dev/null
$pty "new pass" age -d -o opened-10 report.age 2>/dev/null
check "age opens the migrated legacy file" same report.txt opened-10
check "migrate wrote no plain byte" bash -c "! grep -q '$marker_hex' migrate.trace"
check "  nor copied within the kernel" bash -c "! grep -qE '^[0-9]+ +(sendfile|splice|copy_file_range)' migrate.trace"
printf 'abc123\n' | traced decrypt.trace "$cli" decrypt --password-stdin report.enc plain-again.txt >/dev/null
check "the trace sees plain bytes where a decrypt writes them" grep -q "$marker_hex" decrypt.trace
"$cli" migrate --password-stdin -a -r "$their_recipient" report.enc report.asc <<<"abc123" >/dev/null
age -d -i theirs.key -o opened-11 report.asc
check "age opens a legacy file migrated to its recipient, armored" same report.txt opened-11

# '-' as the input is standard input, as the output standard output, streamed both ways with
# age: in pipes, the passphrase or legacy password asked on the terminal while standard input is
# the data, and a plain byte written to standard output alone.
head -c 1000000 /dev/urandom >plain-big
for size in 0 300000; do
  "$cli" encrypt --age -r "$their_recipient" - - <"plain-$size" 2>said | age -d -i theirs.key >opened-s1 ||
    ran_badly "encrypt --age - - | age -d ($size)"
  check "age opens what Kelvane wrote to standard output from standard input ($size bytes)" \
    same "plain-$size" opened-s1
  age -r "$their_recipient" "plain-$size" | "$cli" decrypt -i theirs.key - - >opened-s2 2>said ||
    ran_badly "age | decrypt - - ($size)"
  check "Kelvane opens age's file from a pipe to standard output ($size bytes)" same "plain-$size" opened-s2
  check "  and tells its success on standard error" \
    test "$(cat said)" = "standard output: File successfully decrypted"
done
"$cli" encrypt -a -r "$their_recipient" - - <plain-big 2>/dev/null | age -d -i theirs.key >opened-s3
check "age opens Kelvane's armored standard output" same plain-big opened-s3
age -a -r "$their_recipient" plain-big | "$cli" decrypt -i theirs.key - opened-s4 >/dev/null
check "Kelvane opens age's armored file from a pipe" same plain-big opened-s4
$pty --stdin plain-big "pass s" "$cli" encrypt --age - ours-s.age 2>said ||
  ran_badly "encrypt --age - with the passphrase typed on the terminal"
$pty --stdin ours-s.age "pass s" age -d -o opened-s5 2>/dev/null || ran_badly "age -d from standard input"
check "the passphrase is asked on the terminal while standard input is the data" same plain-big opened-s5
$pty --stdin ours-s.age "pass s" "$cli" decrypt - opened-s6 2>said ||
  ran_badly "decrypt - with the passphrase typed on the terminal"
check "  and so to decrypt it" same plain-big opened-s6
$pty --stdin report.enc --stdout report-s.age abc123 "$cli" migrate -r "$their_recipient" - - 2>said ||
  ran_badly "migrate - - with the legacy password typed on the terminal"
age -d -i theirs.key -o opened-s7 report-s.age
check "age opens a legacy file migrated from standard input to standard output" same report.txt opened-s7
traced stream.trace "$cli" decrypt -i theirs.key report.asc - >/dev/null
check "a decrypt to standard output writes plain bytes there and nowhere else" bash -c \
  "grep -q '$marker_hex' stream.trace && ! grep '$marker_hex' stream.trace | grep -qvE '^[0-9]+ +write\(1, '"
check "  and makes no file" nothing_left

# As age does: binary on a terminal is refused, armor and plain text are shown there.
$pty x "$cli" encrypt --age -r "$their_recipient" plain-1 - 2>said && status=0 || status=$?
check "an age file to a terminal is refused" test "$status" -eq 2
check "  saying why and what to do instead" grep -q "^kelvane-cli: standard output is a terminal, .* give -a .* redirect" said
$pty x "$cli" encrypt -a -r "$their_recipient" plain-1 - 2>said || ran_badly "encrypt -a to a terminal"
check "  armored, it is shown" grep -q -- "-----BEGIN AGE ENCRYPTED FILE-----" said
$pty x "$cli" decrypt -i theirs.key report.asc - 2>said || ran_badly "decrypt to a terminal"
check "a decrypt to a terminal shows the plain text" grep -q "KELVANE-MARKER-7f3a line 5000 of" said

# A reader that ends early: a broken pipe, told, with status 1; never a hang or a silent signal.
age -r "$their_recipient" -o big.age plain-big
{ "$cli" decrypt -i theirs.key big.age - 2>said && echo 0 >piped.status || echo $? >piped.status; } |
  head -c1 >/dev/null
check "a broken standard output ends the run with status 1" test "$(cat piped.status)" = 1
check "  and says so" test "$(cat said)" = \
  "kelvane-cli: standard output: broken pipe: the program reading it has ended."
# A chunk damaged midway: the ones before it are out, as age gives them, then the error.
cp big.age damaged.age
python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(-100, 2); b = f.read(1)[0]
f.seek(-100, 2); f.write(bytes([b ^ 1]))' damaged.age
"$cli" decrypt -i theirs.key damaged.age - >partial 2>said && status=0 || status=$?
age -d -i theirs.key damaged.age >age-partial 2>/dev/null || true
check "a damaged chunk ends a decrypt to standard output with status 1" test "$status" -eq 1
check "  naming the file" grep -qx "kelvane-cli: damaged.age: the age file is damaged, cut short, or has bytes after its end." said
check "  after the chunks before it" same partial <(head -c $((15 * 65536)) plain-big)
check "  as age writes them" same partial age-partial

# A wrong legacy password: refused before anything is written, and the legacy file not burned.
cp report.enc kept.enc
printf 'wrong9\nnew pass\n' | "$cli" migrate --password-stdin --burn report.enc refused.age \
  >/dev/null 2>refused.err && status=0 || status=$?
check "a wrong legacy password is refused" test "$status" -eq 1
check "  naming the file" grep -q "^kelvane-cli: report.enc: Error: The legacy file decrypts to data that looks random" refused.err
check "  with no age file" test ! -e refused.age
check "  and the legacy file kept as it was" same report.enc kept.enc
printf 'abc123\nnew pass\n' | "$cli" migrate --password-stdin --burn --rounds 1 report.enc burned.age >moved.out
check "with the right one, --burn burns the legacy file" test ! -e report.enc
check "  and each line names the file it is about" test "$(cat moved.out)" = \
  "$(printf 'burned.age: File successfully moved to the strong format\nreport.enc: File successfully burned.')"
$pty "new pass" age -d -o opened-12 burned.age 2>/dev/null
check "  after its age file was whole" same report.txt opened-12
check "no hidden result left" nothing_left


# SSH keys from ssh-keygen (Debian package openssh-client), with and without a passphrase, both
# ways: age seals to the public key and Kelvane opens with the private one, and the other way
# round; the key's passphrase typed on the terminal, each asking for it.
ssh-keygen -q -t ed25519 -N '' -C ed -f ed
ssh-keygen -q -t ed25519 -N 'ed pass' -a 16 -C edp -f edp
ssh-keygen -q -t rsa -b 3072 -N '' -C rsa -f rsa
ssh-keygen -q -t rsa -b 3072 -N 'rsa pass' -a 64 -C rsap -f rsap
declare -A key_pass=([ed]=x [edp]="ed pass" [rsa]=x [rsap]="rsa pass")
for key in ed edp rsa rsap; do
  pass=${key_pass[$key]}
  rm -f opened-k*
  age -R "$key.pub" -o "theirs-$key.age" plain-300000
  $pty "$pass" "$cli" decrypt -i "$key" "theirs-$key.age" opened-k1 2>said ||
    ran_badly "decrypt -i $key of age's file"
  check "Kelvane opens age's file to the SSH key $key" same plain-300000 opened-k1
  "$cli" encrypt --age -R "$key.pub" plain-300000 "ours-$key.age" >/dev/null
  $pty "$pass" age -d -i "$key" -o opened-k2 "ours-$key.age" 2>/dev/null || ran_badly "age -d -i $key"
  check "age opens Kelvane's file to the SSH key $key" same plain-300000 opened-k2
  "$cli" encrypt -a -r "$(cat "$key.pub")" plain-65537 "ours-r-$key.asc" >/dev/null
  $pty "$pass" age -d -i "$key" -o opened-k3 "ours-r-$key.asc" 2>/dev/null || ran_badly "age -d -i $key, armored"
  check "age opens Kelvane's armored file to the whole -r line of $key" same plain-65537 opened-k3
  check "keygen -y prints the SSH public key of $key" \
    test "$("$cli" keygen -y "$key")" = "$(cut -d' ' -f1,2 "$key.pub")"
done

# A recipients file mixing an age key, an SSH key, a comment and a blank line; also from
# standard input ('-R -').
printf '# the team\n%s\n\n%s\n' "$their_recipient" "$(cat rsa.pub)" >mixed.txt
"$cli" encrypt --age -R mixed.txt plain-300000 ours-mixed.age >/dev/null
"$cli" encrypt --age -R - plain-300000 ours-mixed-stdin.age <mixed.txt >/dev/null
for opened in ours-mixed.age ours-mixed-stdin.age; do
  age -d -i theirs.key -o opened-m1 "$opened"
  age -d -i rsa -o opened-m2 "$opened"
  check "age opens Kelvane's $opened with the age key and with the SSH key" \
    bash -c "cmp -s plain-300000 opened-m1 && cmp -s plain-300000 opened-m2"
  rm -f opened-m1 opened-m2
done
age -R mixed.txt -o theirs-mixed.age plain-300000
"$cli" decrypt -i theirs.key theirs-mixed.age opened-m3 >/dev/null
"$cli" decrypt -i rsa theirs-mixed.age opened-m4 >/dev/null
check "Kelvane opens age's file to the mixed recipients with either key" \
  bash -c "cmp -s plain-300000 opened-m3 && cmp -s plain-300000 opened-m4"
printf '%s\nage1notakey\n' "$their_recipient" >bad.txt
"$cli" encrypt --age -R bad.txt plain-1 bad.age 2>said >/dev/null && status=0 || status=$?
check "a bad line of a recipients file is refused, naming the file and the line" \
  grep -q "^kelvane-cli: bad.txt: line 2 is no age recipient" said
check "  with no output" test "$status" -eq 1 -a ! -e bad.age

# A wrong key passphrase, or none at all without a terminal: refused, nothing written.
$pty "not it" "$cli" decrypt -i edp theirs-edp.age opened-w1 2>said && status=0 || status=$?
check "a wrong SSH key passphrase is refused" test "$status" -eq 1 -a ! -e opened-w1
check "  saying so of the key" grep -q "kelvane-cli: edp: wrong passphrase for the identity file" said
"$cli" decrypt -i edp theirs-edp.age opened-w2 </dev/null 2>said >/dev/null && status=0 || status=$?
check "with no terminal the key's passphrase is not asked, and nothing written" \
  test "$status" -eq 1 -a ! -e opened-w2
printf 'ed pass\n' | "$cli" decrypt --password-stdin -i edp theirs-edp.age opened-w3 >/dev/null
check "  but --password-stdin gives it" same plain-300000 opened-w3
# An RSA key too small, and a key of another type, are refused by name.
ssh-keygen -q -t rsa -b 1024 -N '' -f small
ssh-keygen -q -t ecdsa -N '' -f ecdsa
"$cli" encrypt --age -R small.pub plain-1 small.age 2>said >/dev/null && status=0 || status=$?
check "an RSA key under 2048 bits is refused" test "$status" -eq 1 -a ! -e small.age
check "  saying why" grep -q "line 1 is an RSA key of 1024 bits; age takes RSA keys of 2048 bits or more" said
"$cli" encrypt --age -r "$(cat ecdsa.pub)" plain-1 ecdsa.age 2>said >/dev/null && status=0 || status=$?
check "an ecdsa key is refused, named" grep -q "an SSH key of type ecdsa-sha2-nistp256, which age does not take" said

# Protected identity files: one made by each, opened by the other.
$pty "id pass" "$cli" keygen --passphrase -o ours-protected.age 2>said || ran_badly "keygen --passphrase"
protected_recipient=$(tr -d '\r' <said | sed -n 's/^Public key: //p')
check "keygen --passphrase writes an owner-only file" test "$(stat -c %a ours-protected.age)" = 600
age -r "$protected_recipient" -o to-protected.age plain-300000
$pty "id pass" age -d -i ours-protected.age -o opened-p1 to-protected.age 2>/dev/null ||
  ran_badly "age -d -i Kelvane's protected identity"
check "age opens a file with Kelvane's protected identity" same plain-300000 opened-p1
$pty --stdout said.y "id pass" "$cli" keygen -y ours-protected.age 2>/dev/null
check "keygen -y asks for its passphrase and prints its public key" test "$(cat said.y)" = "$protected_recipient"
age-keygen -o theirs-plain.key 2>/dev/null
$pty "their pass" age -p -o theirs-protected.age theirs-plain.key 2>/dev/null || ran_badly "age -p of an identity"
age -R <(age-keygen -y theirs-plain.key) -o to-theirs-protected.age plain-300000
$pty "their pass" "$cli" decrypt -i theirs-protected.age to-theirs-protected.age opened-p2 2>said ||
  ran_badly "decrypt -i age's protected identity"
check "Kelvane opens a file with age's protected identity" same plain-300000 opened-p2
$pty "not it" "$cli" decrypt -i theirs-protected.age to-theirs-protected.age opened-p3 2>said &&
  status=0 || status=$?
check "a wrong passphrase of a protected identity is refused, nothing written" \
  test "$status" -eq 1 -a ! -e opened-p3
check "  saying so of the identity file" \
  grep -q "kelvane-cli: theirs-protected.age: wrong passphrase for the identity file" said
check "no hidden result left after the keys" nothing_left

report

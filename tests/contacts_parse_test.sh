#!/bin/sh
# Runs contacts_parse_test.py with a Python 3 that has the vobject module
# (Debian's python3-vobject, which `make test` installs); exits 77 (skipped)
# when there is none.
#   contacts_parse_test.sh BOOKVERT SOURCE_DIR
here=$(dirname "$0")
for python in python3 /usr/bin/python3; do
  if "$python" -c 'import vobject' >/dev/null 2>&1; then
    exec "$python" "$here/contacts_parse_test.py" "$@"
  fi
done
echo "no python3 with the vobject module (Debian: python3-vobject): test skipped"
exit 77

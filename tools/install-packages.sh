#!/bin/sh
# Installs the Debian packages the build and the tests need (run as root).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends $(cat "$here/debian-packages.txt")

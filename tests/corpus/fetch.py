#!/usr/bin/env python3
"""Fetches the real-firmware files a truth list names into a local cache.

Each file is a member of a Debian package at a fixed version. The package is
downloaded with `apt-get download PACKAGE=VERSION`, unpacked with
`dpkg-deb -x`, and the member's sha256 checked against the list, since a newer
version moves the fonts inside it. A file the mirror no longer has is skipped
with the reason; nothing is ever written into the repository.

    python3 tests/corpus/fetch.py [--cache DIR] [TRUTH.json ...]

The cache defaults to $KAVRELFONT_CORPUS_CACHE, else
${XDG_CACHE_HOME:-~/.cache}/kavrelfont-corpus. Prints one line per file:
"ok PATH", "skip MEMBER: REASON" or "bad MEMBER: REASON", and exits 0 when
every file is ok, 3 when some were skipped (mirror or network), 1 when a
file was fetched but is not the one listed.
"""

import argparse
import hashlib
import json
import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
DEV_SET = HERE / "realfirmware-dev.json"


def default_cache():
    if os.environ.get("KAVRELFONT_CORPUS_CACHE"):
        return pathlib.Path(os.environ["KAVRELFONT_CORPUS_CACHE"])
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "kavrelfont-corpus"


def package_folder(cache, package, version):
    # An epoch's colon is not welcome in every file name tool; apt spells it %3a too.
    return cache / "packages" / f"{package}_{version.replace(':', '%3a')}"


def member_path(cache, entry):
    return package_folder(cache, entry["package"], entry["version"]) / entry["member"]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def run(command, cwd=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    return done.returncode, (done.stdout + done.stderr).strip()


class Fetcher:
    def __init__(self, cache):
        self.cache = cache
        self.updated = False
        self.unpacked = {}  # (package, version) -> None or the reason it failed

    def apt_update(self):
        # The package lists may be missing or stale on a fresh machine; one update per run.
        if self.updated or os.geteuid() != 0:
            return False
        self.updated = True
        code, _ = run(["apt-get", "update", "-qq"])
        return code == 0

    def download(self, package, version, into):
        wanted = f"{package}={version}"
        code, output = run(["apt-get", "download", "-q", wanted], cwd=into)
        if code != 0 and self.apt_update():
            code, output = run(["apt-get", "download", "-q", wanted], cwd=into)
        if code != 0:
            last = output.splitlines()[-1] if output else f"apt-get exited with {code}"
            return None, f"the mirror does not give {wanted} ({last})"
        debs = list(pathlib.Path(into).glob("*.deb"))
        if len(debs) != 1:
            return None, f"apt-get download {wanted} left {len(debs)} packages"
        return debs[0], None

    def unpack(self, package, version):
        key = (package, version)
        if key in self.unpacked:
            return self.unpacked[key]
        target = package_folder(self.cache, package, version)
        reason = None
        if not (target / ".unpacked").exists():
            target.parent.mkdir(parents=True, exist_ok=True)
            with tempfile.TemporaryDirectory(dir=target.parent) as scratch:
                deb, reason = self.download(package, version, scratch)
                if deb:
                    unpacked = pathlib.Path(scratch) / "root"
                    code, output = run(["dpkg-deb", "-x", str(deb), str(unpacked)])
                    if code != 0:
                        reason = f"dpkg-deb -x failed: {output}"
                    else:
                        # Renamed into place whole, so an interrupted fetch never looks done.
                        (unpacked / ".unpacked").touch()
                        if target.exists():
                            subprocess.run(["rm", "-rf", str(target)], check=True)
                        unpacked.rename(target)
        self.unpacked[key] = reason
        return reason

    def fetch(self, entry):
        """Returns (state, text): state is ok, skip or bad."""
        reason = self.unpack(entry["package"], entry["version"])
        if reason:
            return "skip", reason
        path = member_path(self.cache, entry)
        if not path.is_file():
            return "bad", f"{entry['package']}={entry['version']} holds no {entry['member']}"
        actual = sha256_of(path)
        if actual != entry["sha256"]:
            return "bad", f"sha256 is {actual}, the list says {entry['sha256']}"
        return "ok", str(path)


def main():
    parser = argparse.ArgumentParser(description="Fetch the real-firmware corpus into a local cache.")
    parser.add_argument("--cache", type=pathlib.Path, default=default_cache())
    parser.add_argument("truth", nargs="*", type=pathlib.Path, default=[DEV_SET])
    options = parser.parse_args()

    fetcher = Fetcher(options.cache)
    states = []
    for truth in options.truth:
        for entry in json.loads(truth.read_text())["files"]:
            state, text = fetcher.fetch(entry)
            states.append(state)
            print(f"ok {text}" if state == "ok" else f"{state} {entry['member']}: {text}", flush=True)
    if "bad" in states:
        return 1
    return 3 if "skip" in states else 0


if __name__ == "__main__":
    sys.exit(main())

"""The asset catalogue (data/catalog.json) as the generator scripts keep it.

Each generator names the entries it owns; an entry that differs is rewritten in place and a missing one is
appended, so entries other generators own keep their place. With --check nothing is written and every stale
entry is reported, which is what the data tests run.
"""

import hashlib
import json
import sys


class Catalogue:
    def __init__(self, path):
        self.path = path
        self.data = json.loads(path.read_text()) if path.exists() else {"entries": []}
        self.entries = self.data.setdefault("entries", [])
        self.by_address = {e.get("address"): e for e in self.entries}

    def want(self, entry, stale):
        """Makes the catalogue hold `entry` under its address; a change is added to `stale`."""
        address = entry["address"]
        current = self.by_address.get(address)
        if current == entry:
            return
        stale.append(f"catalogue entry {address}")
        if current is not None:
            current.clear()
            current.update(entry)
        else:
            self.entries.append(entry)
            self.by_address[address] = entry

    def finish(self, stale, check, report=True):
        """Ends a generator run: with `check` reports what is out of date (exit status 1 when anything is),
        otherwise writes the catalogue and, with `report`, names what was written."""
        if check:
            for item in stale:
                print(f"out of date: {item}", file=sys.stderr)
            return 1 if stale else 0
        self.path.write_text(json.dumps(self.data, indent=2) + "\n")
        if report:
            for item in stale:
                print(f"wrote {item}")
        return 0


def guid_of(address):
    """The stable GUID of a generated asset: the MD5 of its address."""
    return hashlib.md5(address.encode()).hexdigest()


def write_prefabs(data, prefabs, check):
    """Writes each generated prefab (relative path under `data` -> (document, catalogue address or None)) and its
    catalogue entry; with `check` only reports what is out of date. Returns the exit status."""
    stale = []
    catalogue = Catalogue(data / "catalog.json")
    for relative, (document, address) in sorted(prefabs.items()):
        text = json.dumps(document, indent=1) + "\n"
        path = data / relative
        if not path.exists() or path.read_text() != text:
            stale.append(relative)
            if not check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
        if address is not None:
            catalogue.want({"address": address, "guid": guid_of(address), "type": "prefab", "path": relative}, stale)
    return catalogue.finish(stale, check, report=False)

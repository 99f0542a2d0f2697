#!/usr/bin/env python3
"""Which Node.js versions the lock file's engines ranges admit, at their edges."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import node_engines  # noqa: E402

# (range, version, admitted): the forms the page lock file uses, and each
# operator on either side of its edge.
CASES = [
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "20.18.9", False),
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "20.19.0", True),
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "21.0.0", False),
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "22.11.9", False),
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "22.12.0", True),
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "23.9.0", False),
    ("^20.19.0 || ^22.12.0 || >=24.0.0", "24.0.0", True),
    ("^20.19.0 || ^22.13.0 || >=24", "22.12.5", False),
    ("^20.19.0 || ^22.13.0 || >=24", "26.1.0", True),
    ("20 || >=22", "20.99.1", True),
    ("20 || >=22", "21.7.0", False),
    ("18 || 20 || >=22", "19.0.0", False),
    (">= 12.0.0", "12.0.0", True),
    (">= 12.0.0", "11.99.99", False),
    (">=v12.22.7", "12.22.6", False),
    (">=v12.22.7", "12.22.7", True),
    (">=12.22", "12.21.9", False),
    ("^12.22.0 || ^14.17.0 || >=16.0.0", "13.0.0", False),
    ("^6 || ^7 || >=13.7", "13.6.9", False),
    ("^6 || ^7 || >=13.7", "7.9.0", True),
    ("^0.2.3", "0.2.9", True),
    ("^0.2.3", "0.3.0", False),
    ("^0.0.3", "0.0.4", False),
    ("^0.0", "0.0.9", True),
    ("^0.0", "0.1.0", False),
    ("^1.2", "1.9.0", True),
    ("^1.2", "1.1.9", False),
    ("~1.2", "1.2.9", True),
    ("~1.2", "1.3.0", False),
    ("~1", "1.9.0", True),
    ("~1", "2.0.0", False),
    (">1.2", "1.2.9", False),
    (">1.2", "1.3.0", True),
    (">1.2.3", "1.2.3", False),
    (">1.2.3", "1.2.4", True),
    ("<=1.2", "1.2.9", True),
    ("<=1.2", "1.3.0", False),
    ("<1.2.3", "1.2.3", False),
    ("1.2.3 - 2.3", "2.3.9", True),
    ("1.2.3 - 2.3", "2.4.0", False),
    ("1.2.3 - 2.3", "1.2.2", False),
    (">=1.2.7 <1.3.0", "1.2.8", True),
    (">=1.2.7 <1.3.0", "1.3.0", False),
    (">=1.2.7 <1.3.0", "1.2.6", False),
    ("1.x", "1.5.0", True),
    ("1.x", "2.0.0", False),
    ("22.12.0", "22.12.1", False),
    ("*", "0.0.0", True),
    ("", "22.0.0", True),
]


class RangeTest(unittest.TestCase):
    def test_versions_at_the_edges_of_each_range(self):
        for range_text, version, admitted in CASES:
            with self.subTest(range=range_text, version=version):
                self.assertEqual(node_engines.satisfies(node_engines.parse_version(version), range_text), admitted)

    def test_a_range_in_another_form_is_not_guessed_at(self):
        for range_text in ("^1.2.3-beta", "1 - 2 - 3", ">=x.y", "latest", "!22"):
            with self.subTest(range=range_text):
                with self.assertRaises(node_engines.RangeError):
                    node_engines.satisfies((22, 0, 0), range_text)

    def test_node_prints_its_version_with_a_v(self):
        self.assertEqual(node_engines.parse_version("v22.24.0\n"), (22, 24, 0))
        for text in ("v22.24", "22.24.0-nightly", "none"):
            with self.subTest(version=text):
                with self.assertRaises(node_engines.RangeError):
                    node_engines.parse_version(text)


class LockTest(unittest.TestCase):
    """The version must satisfy every package's range, and the command says which it misses."""

    LOCK = {
        "packages": {
            "": {"name": "pages"},
            "node_modules/vite": {"engines": {"node": "^20.19.0 || >=22.12.0"}},
            "node_modules/vitest/node_modules/undici": {"engines": {"node": ">=20.18.1"}},
            "node_modules/old": {"engines": ["node >= 30"]},
            "node_modules/npm-only": {"engines": {"npm": ">=99"}},
        }
    }

    def run_main(self, lock, version):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "package-lock.json")
            with open(path, "w", encoding="utf-8") as file:
                file.write(lock if isinstance(lock, str) else json.dumps(lock))
            return node_engines.main(["node_engines.py", path, version])

    def test_every_package_must_be_satisfied(self):
        self.assertEqual(node_engines.misses((20, 19, 0), self.LOCK), [])
        self.assertEqual(node_engines.misses((20, 18, 3), self.LOCK), [("^20.19.0 || >=22.12.0", ["vite"])])
        self.assertEqual(
            node_engines.misses((18, 20, 4), self.LOCK),
            [("^20.19.0 || >=22.12.0", ["vite"]), (">=20.18.1", ["undici"])],
        )

    def test_exit_codes(self):
        self.assertEqual(self.run_main(self.LOCK, "v22.24.0"), 0)
        self.assertEqual(self.run_main(self.LOCK, "v18.20.4"), 1)
        self.assertEqual(self.run_main(self.LOCK, "not a version"), 2)
        self.assertEqual(self.run_main("{ not json", "v22.24.0"), 2)
        bad_range = {"packages": {"node_modules/a": {"engines": {"node": "latest"}}}}
        self.assertEqual(self.run_main(bad_range, "v22.24.0"), 2)


if __name__ == "__main__":
    unittest.main()

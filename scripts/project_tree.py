"""The library directories of the tree, as the top CMakeLists.txt finds them:
every directory holding a CMakeLists.txt directly under a library root."""
import pathlib

ROOTS = ["platform", "shared", "tembra", "tolvex", "nivora", "nivora/widgets"]


def libraries(root: pathlib.Path):
    found = []
    for r in ROOTS:
        base = root / r
        if not base.is_dir():
            continue
        for child in sorted(base.iterdir()):
            if child.is_dir() and (child / "CMakeLists.txt").exists():
                found.append(child)
    return found

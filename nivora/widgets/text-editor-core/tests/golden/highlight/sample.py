# A comment
import os
from dataclasses import dataclass

@dataclass
class Point(Base):
    """Docs
    over lines."""
    def norm(self, k: int = 2) -> float:
        return os.path.join(f"{self.x!r:>4} {k}", sep="/")

print(Point(x=1).norm(), [i for i in range(3) if i is not None], b'\x00')

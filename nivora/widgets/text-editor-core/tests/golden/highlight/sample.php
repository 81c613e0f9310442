<?php
$this->items = [1, 2]; // list
foreach ($items as $item) { echo "$item"; } # done
#[Attr] fn($x) => null;

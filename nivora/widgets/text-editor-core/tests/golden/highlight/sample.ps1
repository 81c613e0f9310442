<# block
comment #>
function Get-Item($Path) { if ($Path -eq $null) { return $true } } # x

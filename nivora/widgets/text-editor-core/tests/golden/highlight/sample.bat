@echo off
rem comment line
REM not a comment
:: label comment
set X=%PATH% & goto :eof

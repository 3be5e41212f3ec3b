@echo off
rem The setup program: run by the installer after extraction, in the folder it
rem installed to, with the installer's own switches (%*).
echo setup ran with: %* > setup-ran.txt

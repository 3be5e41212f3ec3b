#!/bin/sh
# kiv-wine PROGRAM ARGS...: runs a Windows program in the machine's 32-bit prefix with the
# Chinese UTF-8 locale (code page 936 in Wine), which Wine alone gets: the rest of the run
# keeps the C locale.
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 exec wine "$@"

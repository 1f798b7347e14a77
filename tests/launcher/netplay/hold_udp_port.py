#!/usr/bin/env python3
"""Binds a UDP port on all interfaces, prints its number and holds it until standard input closes."""
import socket
import sys

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("0.0.0.0", 0))
print(sock.getsockname()[1], flush=True)
sys.stdin.read()
sock.close()

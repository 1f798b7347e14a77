# Code at the game's value and marker sites, so that the page generator's game sites fall on it.
	.section .game_skip, "ax"
# 0x8002B4D0: the skip site at 0x8002B4D8 continues at 0x8002B6A0.
	li	3, 0
	li	4, 0
	li	3, 1
	li	4, 1
	.rept	112
	nop
	.endr
	li	5, 9
	blr
	.section .game_frozen, "ax"
# 0x80089F8C: the instruction at 0x80089F90 tests the low byte of r31.
	li	31, 0
	rlwinm.	0, 31, 0, 24, 31
	blr
	.section .game_spawn, "ax"
# 0x8006DBB8: r0 = r3 + 0x7FFF, in place of which the bird spawn hook answers.
	addi	0, 3, 0x7FFF
	blr
	.space	0x8006EB24 - 0x8006DBC0
# 0x8006EB24: the unsigned comparison of r3 with 0x800, before which the cull hook may replace r3.
	cmplwi	3, 0x800
	blr
	.section .game_radius, "ax"
# 0x800EA358: r0 = r4 - r17, in place of which the lower spawn bound answers.
	subf	0, 17, 4
	blr
	.space	0x800EA758 - 0x800EA360
# 0x800EA758: an addition and an unsigned comparison that take the radius.
	add	0, 3, 9
	cmplw	0, 9
	blr
	.section .game_marker, "ax"
# 0x8009DCB0: a loop around the marker site 0x8009DCB8, r5 rounds.
	mtctr	5
1:	addi	6, 6, 1
	add	7, 7, 6
	bdnz	1b
	blr
	.space	0x8009DE38 - 0x8009DCC4
# 0x8009DE38: the marker at 0x8009DE3C is reached by in-page flow.
	li	6, 3
	blr
	.section .game_gate, "ax"
# 0x80083720: a loop around the gate site 0x80083730, r5 rounds.
	mtctr	5
1:	addi	6, 6, 1
	nop
	nop
	addi	7, 7, 2
	add	6, 6, 7
	bdnz	1b
	blr
	.section .note.GNU-stack, "", @progbits

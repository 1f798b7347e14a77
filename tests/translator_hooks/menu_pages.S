# Code at two of the System Menu's hook sites, so that the page generator's menu sites fall on it.
	.section .menu_frame_page, "ax"
# 0x81548000: a routine ending at 0x8154800C, then the hooked routine at 0x81548010.
	li	3, 1
	li	4, 2
	addi	3, 3, 5
	blr
	li	5, 7
	li	6, 8
	blr
	.section .menu_transition_page, "ax"
# 0x8133DE70: the sites 0x8133DE74 and 0x8133DE78 follow one another, after an instruction that sets the
# carry (r8 is zero) and before one that adds it.
	subfic	7, 8, 1
	addi	7, 7, 1
	addi	7, 7, 2
	addze	7, 7
	blr
	.space	0x8133DF10 - 0x8133DE84
# 0x8133DF10: the site 0x8133DF24 follows a return and is reached by a branch inside the page.
	li	9, 1
	b	1f
	blr
	blr
	blr
1:	addi	9, 9, 2
	blr
	.space	0x8133DF60 - 0x8133DF2C
# 0x8133DF60: a block that reads a device word, then the site 0x8133DF74 that it runs on into.
	lwz	10, 0(3)
	addi	10, 10, 1
	addi	10, 10, 2
	addi	10, 10, 4
	addi	10, 10, 8
	addi	10, 10, 16
	blr
	.space	0x8133DFB0 - 0x8133DF7C
# 0x8133DFB0: a loop around the site 0x8133DFC0 that keeps CR5, which its compare sets and its branch reads.
	mtctr	4
	li	9, 0
1:	cmpwi	5, 9, 2
	addi	9, 9, 1
	mfcr	10
	xor	11, 11, 10
	beq	5, 2f
	bdnz	1b
2:	blr
# 0x8133DFD4: a call to the small routine at the site 0x8133E230 on the next page, with the site
# 0x8133DFE4 at the word after the call.
	mflr	12
	li	9, 0
	li	8, 0
	bl	3f
	addi	9, 9, 2
	mtlr	12
	blr
	.space	0x8133E230 - 0x8133DFF0
3:	addi	9, 9, 1
	blr
	blr
	.section .note.GNU-stack, "", @progbits

# The synthetic menu's code at the addresses of the menu's hooked functions. The bodies are stand-ins:
# the layer proves them against a table made from these bytes and does their work natively.
	.set	viewport, 0x80700000
	.set	video, 0x80700200
	.set	pane, 0x80600000
	.set	info, 0x80640000

	.text
	.globl	menu_frames
# Two frames: begin, view, the pane twice, copy, hand-off.
menu_frames:
	mflr	0
	stw	0, 4(1)
	stwu	1, -16(1)
	stw	31, 12(1)
	li	31, 2
1:	lis	3, viewport@h
	bl	frame_begin
	bl	wide_view
	lis	3, pane@h
	lis	4, info@h
	bl	picture_draw
	lis	3, pane@h
	lis	4, info@h
	bl	picture_draw
	lis	3, video@h
	ori	3, 3, video@l
	bl	frame_copy
	bl	frame_handoff
	addic.	31, 31, -1
	bne	1b
	lwz	31, 12(1)
	addi	1, 1, 16
	lwz	0, 4(1)
	mtlr	0
	blr

	.section .menu_frame, "ax"
# 0x8133DE70: frame begin and copy, each a call the layer replaces.
	nop
frame_begin:
	blr
frame_copy:
	blr
	.space	0x8133DF24 - 0x8133DE7C
# 0x8133DF24: the hand-off, after which the guest goes on at 0x8133DF28.
frame_handoff:
	li	3, 0x7A
	blr
	.space	0x8133DF60 - 0x8133DF2C

	.section .menu_views, "ax"
# 0x81362AC0: the wide orthographic view at 0x81362ACC.
	nop
	nop
	nop
wide_view:
	li	3, 0x51
	blr
	.space	0x100

	.section .menu_layout, "ax"
# 0x81521260: the Picture pane's draw at 0x8152126C, on a page the hooks see instruction by instruction.
	nop
	nop
	nop
picture_draw:
	li	5, 0x66
	stw	5, 0(3)
	blr
	.space	0x100
	.section .note.GNU-stack, "", @progbits

# The synthetic menu's code at the addresses of the menu's hooked functions. The bodies are stand-ins:
# the layer proves them against a table made from these bytes and does their work natively.
	.set	viewport, 0x80700000
	.set	video, 0x80700200
	.set	pane, 0x80600000
	.set	info, 0x80640000
	.set	window, 0x80500000
	.set	box, 0x80110000
	.set	writer, 0x80660000
	.set	glyph, 0x80661000
	.set	position, 0x80662000
	.set	fifo_base, 0x80C00000
	.set	fifo_size, 0x40000
	.set	fifo_object, 0x81116460

	.text
	.globl	menu_frames
	.globl	graphics_init
	.globl	xfb_setup
# Two frames: begin, view, the picture pane twice, a window, a TextBox, the character writer's set-up and
# one glyph, copy, hand-off.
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
	lis	3, window@h
	lis	4, info@h
	bl	window_draw
	lis	3, box@h
	lis	4, info@h
	bl	text_box_draw
	lis	3, writer@h
	bl	char_setup
	lis	9, position@ha
	addi	9, 9, position@l
	lfs	1, 0(9)
	lfs	2, 4(9)
	lfs	3, 8(9)
	lis	3, writer@h
	lis	4, glyph@h
	ori	4, 4, glyph@l
	bl	char_glyph_page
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
	.space	0x8133E288 - 0x8133DF2C
# 0x8133E288: the XFB's allocation. At 0x8133E2D4 it calls the allocator for 583,680 bytes aligned to 32,
# which the layer calls itself, at 0x815F80D4, with the alignment the renderer's output needs; the XFB goes
# into the video record. The stand-in's own call goes elsewhere and gives no usable XFB, so that only the
# layer's call gives one.
xfb_setup:
	mflr	0
	stw	0, 4(1)
	stwu	1, -16(1)
	lis	27, viewport@h
	li	29, 0
	li	31, 0
	lis	3, 0x0008
	ori	3, 3, 0xE800
	li	5, 32
	.fill	(0x8133E2D4 - 0x8133E2AC) / 4, 4, 0x60000000
	bl	xfb_none
	lis	9, video@h
	ori	9, 9, video@l
	stw	3, 8(9)
	stw	3, 12(9)
	addi	1, 1, 16
	lwz	0, 4(1)
	mtlr	0
	blr
	.space	0x8133E310 - 0x8133E2F8
xfb_none:
	li	3, 1
	blr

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
	.fill	(0x81521DD8 - 0x81521278) / 4, 4, 0x60000000
# 0x81521DD8: the TextBox pane's draw, on the same page.
text_box_draw:
	li	5, 0x67
	stw	5, 0(3)
	blr
	.fill	(0x8152373C - 0x81521DE4) / 4, 4, 0x60000000
# 0x8152373C: the Window pane's draw.
# Its stand-in begins a GX command through the gather pipe, as the guest's own draw would.
window_draw:
	lis	5, 0xCC00
	ori	5, 5, 0x8000
	li	6, 0x61
	stb	6, 0(5)
	blr
	.space	0x140

	.section .menu_text, "ax"
# 0x81516E34: the character writer's set-up, and at 0x81518144 its glyph draw. The gaps that span whole
# pages hold no-ops, as a menu's code would hold code. The frames enter the glyph draw's page at its start
# and run on into the draw, so that its site is reached inside a translated block.
char_setup:
	li	5, 0x69
	stw	5, 0(3)
	blr
	.fill	(0x81518000 - 0x81516E40) / 4, 4, 0x60000000
char_glyph_page:
	.fill	(0x81518144 - 0x81518000) / 4, 4, 0x60000000
char_glyph:
	li	5, 0x6A
	stw	5, 0(3)
	blr
	.space	0x280
	.section .menu_init, "ax"
# 0x815F7C5C: the menu's graphics set-up, which calls the graphics library's initializer at 0x815F7CA4
# with the FIFO's base and size; the layer claims the graphics before the call and checks the FIFO object
# the call returns after it.
graphics_init:
	mflr	0
	stw	0, 4(1)
	stwu	1, -16(1)
	lis	3, fifo_base@h
	ori	3, 3, fifo_base@l
	lis	4, fifo_size@h
	.fill	(0x815F7CA4 - 0x815F7C74) / 4, 4, 0x60000000
	bl	sdk_init
	addi	1, 1, 16
	lwz	0, 4(1)
	mtlr	0
	blr
	.space	0x815F80D4 - 0x815F7CB8
# 0x815F80D4: the allocator, which gives the XFB its place.
xfb_allocate:
	lis	3, 0x8080
	blr

	.section .menu_sdk, "ax"
# 0x81540000: the graphics library's pages. Its initializer writes its set-up commands through the gather
# pipe: a BP load in a byte and a word, and one whose word leaves a header byte for the next write; then
# it fills the FIFO object and returns it.
	.space	0x2000
sdk_init:
	lis	5, 0xCC00
	ori	5, 5, 0x8000
	li	6, 0x61
	stb	6, 0(5)
	lis	6, 0x6600
	ori	6, 6, 0x1000
	stw	6, 0(5)
	lis	6, 0x6100
	stw	6, 0(5)
	li	6, 0x0F
	stb	6, 0(5)
	lis	7, fifo_object@h
	ori	7, 7, fifo_object@l
	stw	3, 0(7)
	stw	4, 8(7)
	mr	3, 7
	blr
	.space	0x81550000 - 0x81542044
	.section .note.GNU-stack, "", @progbits

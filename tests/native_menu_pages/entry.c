/* A synthetic menu: its graphics set up through the graphics library's initializer and its XFB allocated,
   then two frames, each with a view, the same picture pane drawn twice, a window, a TextBox and a glyph
   of the character writer. */
void graphics_init(void);
void xfb_setup(void);
void menu_frames(void);

int main(void) {
  graphics_init();
  xfb_setup();
  menu_frames();
  return 0;
}

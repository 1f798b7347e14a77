/* A synthetic menu: its graphics set up through the graphics library's initializer, then two frames,
   each with a view, the same picture pane drawn twice, a window, a TextBox and a glyph of the character
   writer. */
void graphics_init(void);
void menu_frames(void);

int main(void) {
  graphics_init();
  menu_frames();
  return 0;
}

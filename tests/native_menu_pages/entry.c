/* A synthetic menu: two frames, each with a view, the same picture pane drawn twice, a window, a TextBox
   and a glyph of the character writer. */
void menu_frames(void);

int main(void) {
  menu_frames();
  return 0;
}

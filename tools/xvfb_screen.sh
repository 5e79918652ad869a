# The 1024 x 768 Xvfb screen that the display tests and the headless main job play in; sourced.
#   xvfb_missing_tool          prints the first tool of the X session that is not installed
#                              (nothing, and false, when all are there)
#   xvfb_screen <fbdir> cmd... runs the command in a new X session whose framebuffer Xvfb keeps
#                              in <fbdir>/Xvfb_screen0
xvfb_missing_tool() {
  local tool
  for tool in xvfb-run Xvfb xdotool xauth; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool"
      return 0
    fi
  done
  return 1
}

xvfb_screen() {
  local fbdir=$1
  shift
  xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $fbdir" "$@"
}

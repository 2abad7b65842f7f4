# The title, z held to start and to jump, a long frame, then Escape.
0.016666668 -

0.016666668 z
0.016666668 z
0.025 -
0.0 left,right
0.016666668 escape
0.016666668 -

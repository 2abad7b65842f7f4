# F3 adds a second set of the level's entities; F4 rebuilds the world a frame later.
0.016666668 -
0.016666668 f3
0.016666668 -
0.016666668 f4
0.016666668 -

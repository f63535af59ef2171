# The spheres of the demo's gas cloud: the count, then per sphere its shape line and
# "model x y z radius".
3
Sphere
objects\cloudball.lwo 0 0 32000 2200
Sphere
objects\cloudball.lwo 1400 500 33400 1600
Sphere
objects\cloudball.lwo -1200 -300 31200 1500

include n14.e

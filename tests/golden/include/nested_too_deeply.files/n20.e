include n21.e

include n20.e

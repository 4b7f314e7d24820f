include n27.e

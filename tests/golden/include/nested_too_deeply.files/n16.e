include n17.e

include n19.e

include n9.e

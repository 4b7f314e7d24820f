include n13.e

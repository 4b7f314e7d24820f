include n8.e

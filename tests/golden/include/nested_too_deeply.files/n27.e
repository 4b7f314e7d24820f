include n28.e

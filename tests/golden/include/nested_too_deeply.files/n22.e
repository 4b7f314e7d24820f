include n23.e

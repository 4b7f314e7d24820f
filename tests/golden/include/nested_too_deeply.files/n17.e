include n18.e
